// imapCheck: one IMAP session of the mail check (RFC 9051 / 3501), over
// the connection a mailLink gives it: the greeting, CAPABILITY (unless the
// greeting has them), STARTTLS when asked (never skipped), LOGIN (never when
// the server announces LOGINDISABLED) or, with an access token,
// AUTHENTICATE OAUTHBEARER or XOAUTH2 (the initial response in the command
// where the server offers SASL-IR, RFC 4959), ENABLE UTF8=ACCEPT where it is
// offered (folder names then go as UTF-8, else in modified UTF-7), STATUS of
// the folders watched, EXAMINE of one (read-only: nothing of the mailbox
// changes), UID SEARCH ALL (and UID SEARCH UNSEEN when asked), and either
// LOGOUT or IDLE (RFC 2177) for as long as the mailbox is watched. A folder
// the server does not have is answered as such; the session goes on. In
// IDLE, EXISTS, EXPUNGE, a FETCH whose FLAGS hold \Seen (a message read
// elsewhere) and NOTIFY's STATUS of another folder end the wait as a change.
//
// The total is the mailbox's EXISTS count, kept current by the EXISTS and
// EXPUNGE responses that may come at any time; the UIDs are those of the
// SEARCH responses to UID SEARCH, each once. A failed step posts
// "**ERROR " and its cause ("**ERROR " and the server's text after NO, BAD
// or BYE, the password or token replaced by "***") and the session is over: only
// its first failure is posted. It touches only its own fields and takes no
// lock.
//
// What the server sends after one write (a command, a piece of one, DONE)
// has the bounds of a POP3 listing: kMaxResponses responses, kMaxBytes
// bytes and kMaxIdentifiers UIDs; past them "**ERROR LISTING TOO LARGE**",
// whoever waits. So a server that never stops talking cannot keep a check,
// or a round in IDLE, going or growing.
#ifndef PELK_IMAP_CHECK_H
#define PELK_IMAP_CHECK_H

#include "folderStatus.h"
#include "mailLink.h"
#include "imapWire.h"
#include "saslOAuth.h"

#include <map>
#include <cstdint>
#include <string>
#include <vector>

class imapCheck {
public:
	enum IdleEnd { kChanged, kDue, kStopped, kDropped, kRefused };

	static constexpr bigtime_t kReplyLimit = 60000000;
	static constexpr uint32 kMaxResponses = imapWire::kMaxResponses;
	static constexpr size_t kMaxBytes = imapWire::kMaxBytes;
	static constexpr size_t kMaxIdentifiers = 1000000;

	imapCheck(mailLink* link, bigtime_t replyLimit = kReplyLimit);

	// What open() signs in with.
	enum Secret { kPassword, kAccessToken };

	// Up to and including the sign-in (and ENABLE).
	bool signIn(const std::string& user, const std::string& secret, bool startTls,
		Secret kind = kPassword);
	// signIn() and EXAMINE INBOX.
	bool open(const std::string& user, const std::string& secret, bool startTls,
		Secret kind = kPassword);
	// EXAMINE of the folder (its UTF-8 name).
	bool examine(const std::string& folder);
	// The folder examined last.
	const std::string& folder() const { return fFolder; }
	enum FolderAnswer { kAnswered, kNoFolder, kBroken };
	// STATUS (MESSAGES UIDNEXT UIDVALIDITY) of the folder. kNoFolder: the
	// server refused it (or its name cannot be sent), why in refusal();
	// kBroken: the session is over, the failure posted.
	FolderAnswer status(const std::string& folder, folderStatus* status);
	const std::string& refusal() const { return fRefusal; }
	bool utf8Accepted() const { return fUtf8Accepted; }
	bool offers(const char* capability) const { return Has(capability); }
	// A command of the caller's (without its tag); false when it failed,
	// the failure posted.
	bool command(const std::string& text) { return Command(text.c_str()); }
	// The last open() failed because the server refused the access token.
	bool tokenRefused() const { return fTokenRefused; }
	// UID SEARCH ALL, and UID SEARCH UNSEEN after it once asked.
	bool count();
	void countUnseen(bool asked) { fCountUnseen = asked; }
	bool countsUnseen() const { return fCountUnseen; }
	// One UID FETCH of the header fields From, Subject and Date of the
	// messages uids (PEEK: no flag changes); each header kept up to
	// headerSummary::kMaxHeader bytes, answers for UIDs not asked ignored.
	bool fetchHeaders(const std::vector<uint32>& uids);
	void logout();

	bool offersIdle() const;
	// The server answered LOGIN with NO (a wrong password), as opposed to
	// a session that failed in another way.
	bool refusedLogin() const { return fLoginRefused; }
	// Enters IDLE and waits, without the reply limit, until the mailbox
	// changes, the link ends the wait, or the connection is lost (kDropped,
	// no status posted but past the bounds). kRefused: the server would not
	// enter IDLE.
	IdleEnd idle();
	// Leaves IDLE: DONE and the tagged OK within the reply limit; false
	// (no status posted but past the bounds) when that did not come.
	bool endIdle();

	// The EXISTS count, at most INT32_MAX as every count of a mailbox.
	int32 total() const { return fExists > INT32_MAX ? INT32_MAX : (int32)fExists; }
	uint32 uidValidity() const { return fUidValidity; }
	const std::vector<uint32>& uids() const { return fUids; }
	// The UIDs of the unread messages at the last count (none unless asked).
	const std::vector<uint32>& unseenUids() const { return fUnseen; }
	// The headers the last fetchHeaders got, by UID.
	const std::map<uint32, std::string>& headers() const { return fHeaders; }

private:
	bool Greeting();
	bool Capabilities();
	bool StartTls();
	bool Login(const std::string& user, const std::string& password);
	bool Authenticate(const std::string& user, const std::string& token);
	bool WaitForAuthentication(const std::string& tag, saslOAuth::Mechanism mechanism);
	bool Search(const char* command, std::vector<uint32>* uids);
	bool Command(const char* command);
	// Sends a command's pieces, waiting for the continuation between them.
	bool SendPieces(const std::vector<std::string>& pieces, const std::string& tag);
	bool WaitForContinuation(const std::string& tag);
	bool WaitForTagged(const std::string& tag, bool report);
	// Takes in what an untagged response says; true when the mailbox changed.
	bool Untagged(const imapResponse& response);
	void KeepHeader(const imapResponse& response);
	bool WithinUidBound(const imapResponse& response) const;
	bool TakesSearch(const imapResponse& response) const;
	bool Has(const char* capability) const;

	mailLink* fLink;
	imapWire fWire;
	std::string fIdleTag;
	bool fSearching;     // UID SEARCH awaits its reply
	bool fPreauth;       // the greeting logged the session in
	bool fRefused;       // the last tagged reply waited for was not OK
	bool fLoginRefused;  // that reply was LOGIN's
	bool fTokenRefused;
	bool fUtf8Accepted;  // ENABLE UTF8=ACCEPT succeeded
	std::string fFolder;
	std::string fRefusal;   // the text of the last tagged reply that was not OK
	bool fRefusable;        // a NO is an answer, not the session's failure
	std::string fStatusOf;  // the mailbox whose STATUS is awaited
	folderStatus fStatus;
	bool fCountUnseen;
	std::vector<std::string> fCapabilities;
	uint32 fExists;
	uint32 fUidValidity;
	std::vector<uint32> fUids;
	std::vector<uint32> fUnseen;
	std::vector<uint32> fSearch;
	std::vector<uint32> fWanted;  // the UIDs asked of the FETCH under way
	std::map<uint32, std::string> fHeaders;
};

#endif
