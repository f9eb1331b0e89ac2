// mailboxChecker: the checks of one mailbox record. Every tick (Go)
// starts a short "check_mail_thread" that counts the tick and, when the
// interval is reached and no check runs, runs one: a connection, then the
// protocol's session (pop3Check, or an imapCheck that may stay in IDLE
// under the imapWatch), the counts stored into the record, its row
// refreshed, its identifiers cached. A check that ended on a certificate
// the user then trusts runs again, so does one whose connection kept for
// IDLE was lost, one whose access token the server refused (once, with a
// renewed token), and one that runs when an edit restarts it (with the new
// settings). Its last status becomes the record's last result.
// What a removed row's check finds, or an edited one's whose key changed,
// is dropped: no sound, no notification, no cells, no cache.
//
// It touches the record's tick counter, check thread, counts and
// identifiers under the record's lock, taken inside; the lock is never
// held while the network, the shell or an alert is waited on. The cells
// belong to the main window: its lock comes first, then the record's.
#ifndef PELK_MAILBOX_CHECKER_H
#define PELK_MAILBOX_CHECKER_H

#include "certificateTrust.h"
#include "checkSecret.h"
#include "checkStatus.h"
#include "imapWatch.h"
#include "mailConnection.h"

#include <SupportDefs.h>

#include <atomic>
#include <string>
#include <vector>

class identifierList;
class imapCheck;
class pelkMailServer;

class mailboxChecker {
public:
	// The most new messages of one check whose headers are fetched.
	static constexpr int32 kMaxPreviews = 10;

	explicit mailboxChecker(pelkMailServer& record);

	void Go();
	void hangUp();
	// The mailbox was edited: a Cancel at the trust question is forgotten.
	void forgetTrustAnswer();
	// A check due at once whatever the count of ticks (a new or edited
	// mailbox, the start, a resume or the network's return), on a new
	// connection where one waits in IDLE; the ticks count on from it.
	void checkNow();
	bool waitsInIdle();
	// Whether a check of the mailbox runs now.
	bool checking();

	// While there is no network a due check waits ("Waiting for network")
	// instead of failing; every record starts with a network.
	static void setNetworkAvailable(bool available);

private:
	static int32 thread_func(void* data);
	void checkMail();
	bool startCheckIfDue();
	bool runCheck();
	bool takeCheckAgain();
	bool getMessages();
	bool checkImap();
	bool watchImap(imapCheck* session, const std::vector<std::string>& folders);
	bool storeFolders(imapCheck* session, const std::vector<std::string>& folders);
	bool storeCount(imapCheck* session, const std::vector<std::string>& folders);
	// Stores the counts, and the previews of the newest new messages when
	// the mailbox shows them; false when fetching those failed.
	bool storeImap(imapCheck* session);
	std::vector<uint32> newestNewUids(const imapCheck& session, const identifierList& list,
		bool byGrowth);
	void keepResult();
	void refreshRow();

	pelkMailServer& fRecord;
	checkStatus fStatus;
	certificateTrust fTrust;
	imapWatch fWatch;
	mailConnection fConnection;
	checkSecret fSecret;
	bool fChecking;  // a check of this record runs
	bool fAgain;     // checkNow() asked for another run
	static std::atomic<bool> sNetwork;
};

#endif
