// imapResponseParser: reads one server response, framed by an imapParser
// (literals included, without its line end), into an imapResponse: its
// kind and tag, the number of "* n EXISTS" and the like, the status code
// and text of OK, NO, BAD, BYE and PREAUTH, the capability names, the UIDs
// of SEARCH (skipping what a server may add in parentheses), the mailbox
// and counts of STATUS, and the UID and body section of FETCH. Pure: bytes in, values out. What a
// response keeps is bounded: each text at most kMaxText bytes (cut on a UTF-8 boundary), its
// capability names kMaxText bytes together, a SEARCH response's first kMaxNumbers numbers.
#ifndef PELK_IMAP_RESPONSE_PARSER_H
#define PELK_IMAP_RESPONSE_PARSER_H

#include "imapResponse.h"

#include <SupportDefs.h>

#include <string_view>

class imapResponseParser {
public:
	static constexpr size_t kMaxText = 4096;
	static constexpr size_t kMaxNumbers = 1000000;

	static void parse(const char* bytes, size_t length, imapResponse* response);
	// Whether a response that begins with these bytes may go on after a
	// literal: those whose grammar has no string never do.
	static bool mayHoldLiterals(const char* bytes, size_t length);
	// A number as the grammar writes it: digits only, at most 32 bits.
	static bool number(std::string_view text, uint32* value);
};

#endif
