// imapResponse: one server response of an IMAP connection, as the parser
// hands it over: a tagged reply that ends a command, an untagged response
// ("*"), which may arrive at any time, or a continuation request ("+").
// Only what the mail check reads is kept, and only so much of it (see
// imapParser); the rest of a response is skipped.
#ifndef PELK_IMAP_RESPONSE_H
#define PELK_IMAP_RESPONSE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class imapResponse {
public:
	enum Kind { kTagged, kUntagged, kContinuation };

	imapResponse();
	void clear();

	// True for a status response (OK, NO, BAD, PREAUTH, BYE) of that name.
	bool is(const char* status) const;

	Kind kind;
	std::string tag;  // the tag of a tagged reply
	bool hasNumber;   // "* 3 EXISTS": number 3, name "EXISTS"
	uint32 number;
	std::string name;      // the response's keyword, in capitals
	std::string code;      // the response code's keyword ("[UIDVALIDITY 7]"), in capitals
	std::string codeText;  // what follows the code's keyword up to the "]"
	std::string text;      // a status response's text after its keyword, code included
	std::vector<std::string> capabilities;  // CAPABILITY, as a response or a code, in capitals
	std::vector<uint32> numbers;            // the numbers of a SEARCH response
	// A FETCH response ("* 3 FETCH (UID 7 BODY[HEADER.FIELDS ...] {n}..."):
	// its UID and the bytes of its BODY[...] literal or string.
	bool hasUid;
	uint32 uid;
	bool hasBody;
	std::string body;
	// A STATUS response ("* STATUS Work (MESSAGES 3 UIDNEXT 9 UIDVALIDITY 7)"):
	// the mailbox's name as the server wrote it (quotes and literal undone)
	// and those items, each 0 when not given.
	bool hasStatus;
	std::string mailbox;
	uint32 messages;
	uint32 uidNext;
	uint32 uidValidity;
	uint32 unseen;
	// Its FLAGS, when it has them: whether \Seen is among them.
	bool hasFlags;
	bool seen;
	bool tooManyNumbers;  // the SEARCH response held more numbers than were kept
	size_t size;          // the response's bytes, literals and line end included
};

#endif
