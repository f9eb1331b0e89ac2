#include "mailboxChecker.h"

#include "folderList.h"
#include "identifierList.h"
#include "imapCheck.h"
#include "imapFolderCheck.h"
#include "imapIdentifier.h"
#include "newMailTeller.h"
#include "pelkMailServer.h"
#include "pop3Check.h"

#include <Application.h>
#include <Looper.h>
#include <Window.h>

#include <algorithm>
#include <map>
#include <string>

std::atomic<bool> mailboxChecker::sNetwork(true);

namespace {

// The summaries of the headers got, in the order of keys; a message whose
// header did not come has none.
template <typename Key>
std::vector<headerSummary>
Summaries(const std::vector<Key>& keys, const std::map<Key, std::string>& headers)
{
	std::vector<headerSummary> summaries;
	for (Key key : keys) {
		auto header = headers.find(key);
		if (header != headers.end())
			summaries.push_back(
				headerSummary::fromHeader(header->second.data(), header->second.size()));
	}
	return summaries;
}

}  // namespace

mailboxChecker::mailboxChecker(pelkMailServer& record)
	: fRecord(record),
	  fStatus(record),
	  fTrust(record),
	  fWatch(record),
	  fConnection(record, fStatus, fTrust, fWatch),
	  fSecret(record, fStatus),
	  fChecking(false),
	  fAgain(false)
{
}

void
mailboxChecker::Go()
{
	// The thread's use of the record; it gives it back when it ends.
	fRecord.Retain();
	thread_id thread = spawn_thread(thread_func, "check_mail_thread", B_NORMAL_PRIORITY, this);
	fRecord.locker.Lock();
	fRecord.checkThread = thread;
	// Go runs in the main window's thread, where the window surely exists;
	// the check thread reaches it only through this messenger, which fails
	// safely once the window has closed.
	fStatus.setWindow(BMessenger(be_app != NULL ? be_app->WindowAt(0) : NULL));
	fRecord.locker.Unlock();
	if (thread < 0) {
		fRecord.Release();
		return;
	}
	resume_thread(thread);
}

void
mailboxChecker::forgetTrustAnswer()
{
	fTrust.forgetAnswer();
}

int32
mailboxChecker::thread_func(void* data)
{
	mailboxChecker* checker = static_cast<mailboxChecker*>(data);
	checker->checkMail();
	checker->fRecord.Release();
	return 0;
}

void
mailboxChecker::checkMail()
{
	checkStatus::trace("checkMail()");
	if (!startCheckIfDue())
		return;
	fStatus.post("Checking Mail");
	fSecret.beginCheck();
	// Again when the user has just trusted the server's certificate, on a
	// new connection when the one kept for IDLE was lost, with a renewed
	// token once the server refused one, and with the new settings after an
	// edit.
	while (runCheck() || takeCheckAgain()) {}

	fRecord.locker.Lock();
	fRecord.tickCounter = 0;
	fRecord.locker.Unlock();
	keepResult();
	fStatus.post("Waiting...");
	fRecord.locker.Lock();
	fChecking = false;
	fRecord.locker.Unlock();
}

// Counts the tick; true when it makes a check due and none runs.
bool
mailboxChecker::startCheckIfDue()
{
	fRecord.locker.Lock();
	fRecord.tickCounter++;
	bool reached = fRecord.tickCounter >= fRecord.interval;
	bool waiting = reached && !fChecking && !sNetwork;
	bool due = reached && !fChecking && !waiting;
	if (due) {
		fChecking = true;
		fWatch.beginCheck();
	}
	fWatch.tick(reached);
	fRecord.locker.Unlock();
	if (waiting)
		fStatus.post("Waiting for network");
	return due;
}

// One connection: true when it ended on a certificate the user then chose
// to trust, or when the connection kept for IDLE was lost.
bool
mailboxChecker::runCheck()
{
	fConnection.openSocket();
	fRecord.locker.Lock();
	BString host(fRecord.hostName);
	fTrust.forget();
	bool imap = fRecord.protocol == 'IMAP';
	fStatus.begin();
	fRecord.memory.beginCheck();
	fRecord.locker.Unlock();

	fConnection.connectToServer(host.String());
	fRecord.locker.Lock();
	bool isConnected = fRecord.connected;
	fRecord.locker.Unlock();
	bool again = false;
	fSecret.beginConnection();
	if (isConnected && imap)
		again = checkImap();
	else if (isConnected && getMessages()) {
		refreshRow();
		fRecord.memory.saveCache();
	}
	fConnection.closeSocket();
	bool anotherTry = fSecret.wantsAnotherTry();
	return fTrust.askToTrust() || again || anotherTry;
}

// After checkNow() asked for it (an edit, a resume): the check runs once
// more, with the settings as they are now.
bool
mailboxChecker::takeCheckAgain()
{
	fRecord.locker.Lock();
	bool again = fAgain;
	fAgain = false;
	fRecord.locker.Unlock();
	if (again)
		fWatch.beginCheck();
	return again && fRecord.memory.inList();
}

// False when the exchange failed; the record then stays as it was. The
// previews of the newest new messages come with the counts.
bool
mailboxChecker::getMessages()
{
	checkStatus::trace("getMessages() ");
	fRecord.locker.Lock();
	BString user(fRecord.userName);
	bool startTls = fRecord.security == "starttls";
	bool pipeliningKnown =
		!fRecord.pipeliningHost.IsEmpty() && fRecord.pipeliningHost == fRecord.hostName;
	fRecord.locker.Unlock();
	BString secret;
	bool isToken = false;
	if (!fSecret.take(&secret, &isToken))
		return false;

	pop3Check session(&fConnection, LayerConnection::DefaultLimits().reply);
	bool success = session.getMessages(user, secret, fConnection.secured(), startTls,
		pipeliningKnown, isToken ? pop3Check::kAccessToken : pop3Check::kPassword);
	fSecret.noteRefusal(session.tokenRefused());
	if (session.pipelining() != pop3Check::kNotAsked) {
		fRecord.locker.Lock();
		fRecord.pipeliningHost =
			session.pipelining() == pop3Check::kOffered ? fRecord.hostName : BString();
		fRecord.locker.Unlock();
	}
	if (!success)
		return false;
	fRecord.locker.Lock();
	std::vector<int32> indexes;
	if (fRecord.preview)
		indexes = session.identifiers().lastMissingFrom(fRecord.idList, kMaxPreviews);
	fRecord.locker.Unlock();
	// A failed fetch has posted the check's error; the counts stand.
	session.fetchHeaders(indexes);
	identifierList& ids = session.identifiers();
	fRecord.storeResult(&ids, ids.count(), false, Summaries(indexes, session.headers()));
	return true;
}

// True when the connection kept for IDLE was lost and the check should run
// again on a new one.
bool
mailboxChecker::checkImap()
{
	fRecord.locker.Lock();
	std::string user(fRecord.userName.String(), fRecord.userName.Length());
	bool startTls = fRecord.security == "starttls";
	std::vector<std::string> folders = folderList::watched(fRecord.folders);
	bool keepNew = fRecord.keepNew;
	fRecord.locker.Unlock();
	BString secret;
	bool isToken = false;
	if (!fSecret.take(&secret, &isToken))
		return false;

	imapCheck session(&fConnection, LayerConnection::DefaultLimits().reply);
	session.countUnseen(keepNew);
	bool opened = session.signIn(user, std::string(secret.String(), secret.Length()), startTls,
		isToken ? imapCheck::kAccessToken : imapCheck::kPassword);
	fSecret.noteRefusal(session.tokenRefused() || session.refusedLogin());
	bool single = folders.size() == 1;
	if (!opened || (single && !(session.examine(folders[0]) && session.count())))
		return false;
	return storeCount(&session, folders) && watchImap(&session, folders);
}

// Stores and shows the count of the session's folders (one counted, several
// counted here): false when nothing was stored, or the previews failed.
bool
mailboxChecker::storeCount(imapCheck* session, const std::vector<std::string>& folders)
{
	if (folders.size() > 1 && !storeFolders(session, folders))
		return false;
	bool fetched = folders.size() > 1 || storeImap(session);
	refreshRow();
	fRecord.memory.saveCache();
	return fetched;
}

// Waits in IDLE and counts at each change and each due tick, until the
// connection is lost or hung up. IDLE watches the first folder, NOTIFY
// (where offered) all; each count counts them all.
bool
mailboxChecker::watchImap(imapCheck* session, const std::vector<std::string>& folders)
{
	if (!session->offersIdle()) {
		session->logout();
		return false;
	}
	if (folders.size() > 1)
		imapFolderCheck::watchAll(*session, folders);
	for (;;) {
		if (folders.size() > 1 && !session->examine(folders[0]))
			return false;
		// Entering IDLE ends a check as far as the status line goes.
		fWatch.enter(fSecret.signInEnds());
		keepResult();
		fStatus.post("Waiting...");
		imapWatch::Round round = fWatch.wait(session);
		if (round != imapWatch::kCounted)
			return round == imapWatch::kAgain;
		if (!storeCount(session, folders))
			return false;
	}
}

// Several folders, counted by status (imapFolderCheck), stored as sums; false when it failed.
bool
mailboxChecker::storeFolders(imapCheck* session, const std::vector<std::string>& folders)
{
	identifierList before, unread;
	fRecord.locker.Lock();
	imapIdentifier::upgrade(&fRecord.idList);
	before.appendAll(fRecord.idList);
	unread.appendAll(fRecord.unseen.identifiers());
	imapFolderCheck::Statuses statuses = fRecord.memory.folderStatuses;
	bool previews = fRecord.preview;
	fRecord.locker.Unlock();
	imapFolderCheck folderCheck(*session, fStatus);
	if (!folderCheck.count(folders, before, unread, &statuses, previews))
		return false;
	fRecord.storeResult(&folderCheck.identifiers(), folderCheck.total(), false,
		folderCheck.previews(), session->countsUnseen() ? &folderCheck.unread() : NULL);
	fRecord.locker.Lock();
	if (fRecord.memory.keyKept()) {
		fRecord.memory.folderStatuses.swap(statuses);
		fRecord.newInFolders = folderCheck.newInFolders();
	}
	fRecord.locker.Unlock();
	return true;
}

// A new UIDVALIDITY makes every message new, once. A server that renews
// it at every check (one that keeps no UIDs for a folder never opened
// read-write) would make every message new at every check: after a second
// change in a row, the new count is the growth of the total. The counts
// are stored with the previews of the newest new messages when the mailbox
// shows them; false when fetching those failed.
bool
mailboxChecker::storeImap(imapCheck* session)
{
	identifierList list;
	imapWatch::identifiers(*session, &list);
	fRecord.locker.Lock();
	imapIdentifier::upgrade(&fRecord.idList);
	uint32 before = imapWatch::validityOf(fRecord.idList);
	bool changed = before != 0 && before != session->uidValidity();
	bool byGrowth = changed && fRecord.validityChanged;
	if (fRecord.memory.keyKept())
		fRecord.validityChanged = changed;
	std::vector<uint32> uids = newestNewUids(*session, list, byGrowth);
	fRecord.locker.Unlock();
	bool fetched = session->fetchHeaders(uids);
	std::vector<headerSummary> newest = Summaries(uids, session->headers());
	for (headerSummary& summary : newest)
		summary.folder = session->folder();
	// Those read elsewhere leave the unseen mail.
	identifierList unread;
	imapWatch::identifiers(*session, session->unseenUids(), &unread);
	fRecord.storeResult(&list, (int32)session->total(), byGrowth, newest,
		session->countsUnseen() ? &unread : NULL);
	fRecord.locker.Lock();
	if (fRecord.memory.keyKept())
		fRecord.newInFolders = imapFolderCheck::newIn(session->folder(), fRecord.newCount);
	fRecord.locker.Unlock();
	return fetched;
}

// With the record locked: the UIDs of the newest messages (at most
// kMaxPreviews) that the check counts as new, newest first; none when the
// mailbox shows no previews. Counted by the total's growth, those are the
// last ones.
std::vector<uint32>
mailboxChecker::newestNewUids(const imapCheck& session, const identifierList& list, bool byGrowth)
{
	std::vector<uint32> uids;
	if (!fRecord.preview)
		return uids;
	if (byGrowth) {
		int32 grown = std::min((int32)session.total() - fRecord.totalCount, kMaxPreviews);
		for (int32 i = 0; i < grown && i < list.count(); i++)
			uids.push_back(session.uids()[list.count() - 1 - i]);
		return uids;
	}
	for (int32 index : list.lastMissingFrom(fRecord.idList, kMaxPreviews))
		uids.push_back(session.uids()[index]);
	return uids;
}

// After a Cancel at the trust question the row says how to be asked again.
void
mailboxChecker::keepResult()
{
	fRecord.keepResult(
		fTrust.declined() ? BString(certificateTrust::kDeclinedResult) : fStatus.firstError());
}

// Sets the cells after a check; they belong to the main window, so its
// lock comes first (the record lock is taken inside updateColumns). A
// removed row plays and tells nothing (the window removes rows with its
// lock held, so it is asked under that lock); an edited one shows its new
// mailbox, which this check did not count.
void
mailboxChecker::refreshRow()
{
	BMessenger window = fStatus.window();
	bool wanted;
	if (window == BMessenger()) {
		// No window at all: nobody else reads the cells.
		wanted = fRecord.memory.resultWanted();
		if (wanted)
			fRecord.updateColumns();
	} else {
		if (!window.LockTarget())
			return;
		wanted = fRecord.memory.resultWanted();
		if (wanted)
			fRecord.updateColumns();
		BLooper* looper = NULL;
		window.Target(&looper);
		looper->Unlock();
	}
	if (wanted)
		newMailTeller::notifyNewMail(fRecord, window);
}

void
mailboxChecker::hangUp()
{
	fRecord.locker.Lock();
	fAgain = false;
	fRecord.locker.Unlock();
	fWatch.hangUp();
}

void
mailboxChecker::checkNow()
{
	fRecord.locker.Lock();
	bool running = fChecking;
	if (running)
		fAgain = true;
	else if (fRecord.tickCounter < fRecord.interval - 1)
		fRecord.tickCounter = fRecord.interval - 1;
	fRecord.locker.Unlock();
	if (running)
		fWatch.hangUp();
	else
		Go();
}

void
mailboxChecker::setNetworkAvailable(bool available)
{
	sNetwork = available;
}

bool
mailboxChecker::checking()
{
	fRecord.locker.Lock();
	bool running = fChecking;
	fRecord.locker.Unlock();
	return running;
}

bool
mailboxChecker::waitsInIdle()
{
	return fWatch.waitsInIdle();
}
