// pop3Wire: the lines of one POP3 connection for a pop3Check. Each command
// line goes out in one write with its CR LF; replies and listings are read
// through a pop3LineReader within the check's bounds: a wait of at most the
// reply limit for each block of bytes, a listing of at most kMaxListingLines
// lines and kMaxListingBytes bytes, and no line that goes on for longer
// than a listing may. A failure posts "**ERROR " and its cause, the password
// replaced by "***" in whatever the server said. It touches only its own
// fields and takes no lock.
#ifndef PELK_POP3_WIRE_H
#define PELK_POP3_WIRE_H

#include "mailLink.h"
#include "pop3LineReader.h"

#include <String.h>

#include <functional>

class pop3Wire {
public:
	// Beyond these a listing ends the check: a server's listing decides how
	// much memory it takes.
	static const int32 kMaxListingLines = 1000000;
	static const size_t kMaxListingBytes = 64 * 1024 * 1024;

	pop3Wire(mailLink* link, bigtime_t replyLimit);

	// A new session: nothing read yet; password is kept out of every text
	// posted.
	void start(const BString& password);

	void writeLine(const BString& line);
	// False when the connection ended or failed before a line came; a line
	// cut off by the end of the connection counts.
	bool readLine(BString* line);
	// Sends command (none: only reads, for the greeting) and reads its
	// reply, which must be positive.
	bool readReply(const char* command, BString* line);
	// A listing's lines up to its closing ".", each handed to take; false
	// when the connection failed or the listing passed the bounds.
	bool readListing(const std::function<void(const BString& line)>& take);
	// Reads count replies, the last one a listing's when endsWithListing,
	// and keeps none; a failure ends the dropping without a word.
	void dropReplies(int32 count, bool endsWithListing);
	// The rest of the line just read, up to its LF, one byte at a time, so
	// that TLS can start right after it; what was read beyond is dropped.
	bool readLineEnd();
	// Posts the server's text of a refusal, without the password.
	void refused(const BString& reply);
	void fail(const char* cause);

private:
	bool ReadLine(BString* line, bool acceptCut);
	bool ReceiveLine(BString* line, bool acceptCut, BString* cause);
	static bool CountListingLine(const BString& line, int32* lines, size_t* bytes);

	mailLink* fLink;
	bigtime_t fReplyLimit;
	pop3LineReader fReader;
	BString fPassword;
};

#endif
