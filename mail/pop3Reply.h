// pop3Reply: what the check reads out of a POP3 reply line, as the line
// reader returns it (every line after the greeting begins with the LF of
// the line end before it).
#ifndef PELK_POP3_REPLY_H
#define PELK_POP3_REPLY_H

#include <String.h>
#include <SupportDefs.h>

class pop3Reply {
public:
	// The line without its leading LF.
	static BString text(const BString& line);
	// Whether the server accepted the command ("+OK").
	static bool isPositive(const BString& line);
	// A SASL challenge of AUTH (RFC 5034): "+ " and its data, or "+".
	static bool isContinuation(const BString& line);
	// The message count of a STAT reply: the number from position 5 (after
	// LF, "+OK" and a space) to the next space; 0 when there is none or it
	// is negative.
	static int32 messageCount(const BString& line);
	// Whether the line is the "." that ends a multi-line reply.
	static bool isListingEnd(const BString& line);
	// A line of a multi-line reply, not its end: its text without the dot
	// that byte-stuffs a line beginning with "." (RFC 1939 section 3).
	static BString listingLine(const BString& line);
	// The unique identifier of a UIDL listing line "number identifier": the
	// text after the space that follows the number. False when the line is
	// not of that form (no number, no identifier).
	static bool identifier(const BString& line, BString* identifier);
};

#endif
