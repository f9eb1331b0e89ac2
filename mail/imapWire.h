// imapWire: the connection of one IMAP session for an imapCheck. Commands
// go out as given; responses come through an imapParser, each block of
// bytes waited for at most a limit. What the server sends after one write
// has the bounds of a POP3 listing, kMaxResponses responses and kMaxBytes
// bytes, and whatever the session adds (its UIDs); past them the session is
// over with "**ERROR LISTING TOO LARGE**". Only a session's first failure
// is posted, as "**ERROR " and its cause, the password or token replaced by
// "***". It touches only its own fields and takes no lock.
#ifndef PELK_IMAP_WIRE_H
#define PELK_IMAP_WIRE_H

#include "imapParser.h"
#include "mailLink.h"

#include <functional>
#include <string>

class imapWire {
public:
	static constexpr uint32 kMaxResponses = 1000000;
	static constexpr size_t kMaxBytes = 64 * 1024 * 1024;

	// What next() got: a response, none within the limit (the connection
	// goes on), or none ever (the cause in cause()).
	enum Got { kGot, kSilent, kLost };
	// The session's own bound on a response, beyond the wire's.
	using Bound = std::function<bool(const imapResponse& response)>;

	imapWire(mailLink* link, bigtime_t replyLimit, Bound withinBounds);

	// secret is kept out of every status posted.
	void keepSecret(const std::string& secret) { fSecret = secret; }
	// A new write: the bounds start again.
	bool send(const std::string& bytes);
	std::string nextTag();
	// The next response, waiting at most limit for each block of bytes.
	Got next(imapResponse* response, bigtime_t limit);
	// The same within the reply limit, the cause posted when none came and
	// report is set.
	bool receive(imapResponse* response, bool report);
	// Posts cause unless a failure was posted before; always false.
	bool fail(const std::string& cause);
	// The text of the server's BYE: the cause when it then closes.
	void noteBye(const std::string& text) { fBye = text; }
	// After STARTTLS: nothing sent in the clear is read.
	void dropUnread() { fParser.reset(); }

private:
	Got TooLarge();

	mailLink* fLink;
	bigtime_t fReplyLimit;
	Bound fWithinBounds;
	imapParser fParser;
	uint32 fNextTag;
	std::string fSecret;
	std::string fBye;
	std::string fCause;     // why next() got no response
	bool fFailed;           // a failure has been posted
	uint32 fResponses;      // since the last write
	size_t fResponseBytes;  // since the last write
};

#endif
