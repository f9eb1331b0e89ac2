// imapCheck: one IMAP session of the mail check (RFC 9051 / 3501), over
// the connection a mailLink gives it: the greeting, CAPABILITY (unless the
// greeting has them), STARTTLS when asked (never skipped), LOGIN (never when
// the server announces LOGINDISABLED), EXAMINE INBOX (read-only: nothing of
// the mailbox changes), UID SEARCH ALL, and either LOGOUT or IDLE
// (RFC 2177) for as long as the mailbox is watched.
//
// The total is the mailbox's EXISTS count, kept current by the EXISTS and
// EXPUNGE responses that may come at any time. A failed step posts
// "**ERROR " and its cause ("**ERROR " and the server's text after NO, BAD
// or BYE, the password replaced by "***") and the session is over. It
// touches only its own fields and takes no lock.
#ifndef PELK_IMAP_CHECK_H
#define PELK_IMAP_CHECK_H

#include "mailLink.h"
#include "imapParser.h"

#include <map>
#include <string>
#include <vector>

class imapCheck {
public:
	enum IdleEnd { kChanged, kDue, kStopped, kDropped, kRefused };

	static constexpr bigtime_t kReplyLimit = 60000000;

	imapCheck(mailLink* link, bigtime_t replyLimit = kReplyLimit);

	// Up to and including EXAMINE INBOX.
	bool open(const std::string& user, const std::string& password, bool startTls);
	// UID SEARCH ALL.
	bool count();
	// One UID FETCH of the header fields From, Subject and Date of the
	// messages uids (PEEK: no flag changes); each header kept up to
	// headerSummary::kMaxHeader bytes, answers for UIDs not asked ignored.
	bool fetchHeaders(const std::vector<uint32>& uids);
	void logout();

	bool offersIdle() const;
	// Enters IDLE and waits, without the reply limit, until the mailbox
	// changes, the link ends the wait, or the connection is lost (kDropped,
	// no status posted). kRefused: the server would not enter IDLE.
	IdleEnd idle();
	// Leaves IDLE: DONE and the tagged OK within the reply limit; false
	// (no status posted) when that did not come.
	bool endIdle();

	uint32 total() const { return fExists; }
	uint32 uidValidity() const { return fUidValidity; }
	const std::vector<uint32>& uids() const { return fUids; }
	// The headers the last fetchHeaders got, by UID.
	const std::map<uint32, std::string>& headers() const { return fHeaders; }

private:
	bool Greeting();
	bool Capabilities();
	bool StartTls();
	bool Login(const std::string& user, const std::string& password);
	bool Examine();
	bool Command(const char* command);
	bool Send(const std::string& bytes);
	std::string NextTag();
	enum Got { kGot, kSilent, kLost };
	// The next response, waiting at most limit for each block of bytes;
	// otherwise the cause is in fCause.
	Got Next(imapResponse* response, bigtime_t limit);
	// The same, the cause posted when none came and report is set.
	bool Receive(imapResponse* response, bool report);
	bool WaitForContinuation(const std::string& tag);
	bool WaitForTagged(const std::string& tag, bool report);
	// Takes in what an untagged response says; true when the mailbox changed.
	bool Untagged(const imapResponse& response);
	void KeepHeader(const imapResponse& response);
	bool Has(const char* capability) const;
	bool Fail(const std::string& cause);

	mailLink* fLink;
	bigtime_t fReplyLimit;
	imapParser fParser;
	uint32 fNextTag;
	std::string fIdleTag;
	std::string fPassword;  // kept out of every status text
	std::string fBye;       // the text of the server's BYE, if one came
	std::string fCause;     // why Next got no response
	bool fPreauth;          // the greeting logged the session in
	std::vector<std::string> fCapabilities;
	uint32 fExists;
	uint32 fUidValidity;
	std::vector<uint32> fUids;
	std::vector<uint32> fSearch;
	std::vector<uint32> fWanted;  // the UIDs asked of the FETCH under way
	std::map<uint32, std::string> fHeaders;
};

#endif
