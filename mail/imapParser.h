// imapParser: turns the bytes received on an IMAP connection into server
// responses. A response is a line ending in CRLF (a lone LF is taken too);
// a line that ends in a literal's announcement "{n}" (or "{n+}") goes on
// after the literal's n bytes, whatever they hold, so a literal's CR LF or
// "a1 OK" never ends or fakes a response. Literals come only where the
// grammar has strings: never in a status response (OK, NO, BAD, BYE,
// PREAUTH), a continuation request, CAPABILITY, SEARCH, FLAGS, EXISTS,
// RECENT or EXPUNGE, and never inside a quoted string, so such a line that
// happens to end in "{5}" ends there. The parser works on bytes only: the
// caller receives them in blocks of any size and hands them over with
// append().
//
// One response, literals included, may hold at most kMaxResponse bytes: a
// SEARCH response holds every UID of the mailbox on its one line. Past the
// bound the parser stops for good (kTooLarge) and lets go of what it holds,
// so memory stays bounded whatever the server sends. Each response is read
// by imapResponseParser, which bounds what it keeps.
#ifndef PELK_IMAP_PARSER_H
#define PELK_IMAP_PARSER_H

#include "imapResponse.h"
#include "imapResponseParser.h"

#include <SupportDefs.h>

#include <string>

class imapParser {
public:
	static constexpr size_t kMaxResponse = 64 * 1024 * 1024;
	static constexpr size_t kMaxText = imapResponseParser::kMaxText;
	static constexpr size_t kMaxNumbers = imapResponseParser::kMaxNumbers;

	enum Result { kNeedMore, kResponse, kTooLarge };

	imapParser();

	void append(const char* bytes, size_t length);
	// Moves the next whole response into response.
	Result next(imapResponse* response);
	void reset();

private:
	bool Literal(size_t segmentEnd, size_t* size) const;
	bool InQuotedString(size_t at) const;
	Result TooLarge();

	std::string fBytes;
	size_t fStart;    // first byte of the response being framed
	size_t fSegment;  // first byte after the last literal of that response
	size_t fScan;     // where the search for its line end goes on
	bool fTooLarge;
};

#endif
