#include "mailboxChecker.h"

#include "identifierList.h"
#include "imapCheck.h"
#include "newMailTeller.h"
#include "pelkMailServer.h"
#include "pop3Check.h"

#include <Application.h>
#include <Looper.h>
#include <Window.h>

#include <string>

mailboxChecker::mailboxChecker(pelkMailServer& record)
	: fRecord(record),
	  fStatus(record),
	  fTrust(record),
	  fWatch(record),
	  fConnection(record, fStatus, fTrust, fWatch),
	  fOnlineAccount(fStatus),
	  fChecking(false),
	  fAgain(false),
	  fAccountRefused(false)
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
	// Again when the user has just trusted the server's certificate, on a
	// new connection when the one kept for IDLE was lost, and with the new
	// settings after an edit.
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
	bool due = reached && !fChecking;
	if (due) {
		fChecking = true;
		fWatch.beginCheck();
		fOnlineAccount.beginCheck();
	}
	fWatch.tick(reached);
	fRecord.locker.Unlock();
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
	fAccountRefused = false;
	if (isConnected && imap)
		again = checkImap();
	else if (isConnected && getMessages()) {
		refreshRow();
		fRecord.memory.saveCache();
	}
	fConnection.closeSocket();
	// The service checks the credentials with a login of its own: the
	// refused connection is closed first.
	if (fAccountRefused && fOnlineAccount.renewAfterRefusal())
		again = true;
	return fTrust.askToTrust() || again;
}

// After an edit asked for it (restartCheck): the check runs once more.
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

// False when the exchange failed; the record then stays as it was.
bool
mailboxChecker::getMessages()
{
	checkStatus::trace("getMessages() ");
	fRecord.locker.Lock();
	BString user(fRecord.userName), password(fRecord.password);
	bool startTls = fRecord.security == "starttls";
	bool pipeliningKnown =
		!fRecord.pipeliningHost.IsEmpty() && fRecord.pipeliningHost == fRecord.hostName;
	fRecord.locker.Unlock();

	pop3Check session(&fConnection, LayerConnection::DefaultLimits().reply);
	bool success =
		session.getMessages(user, password, fConnection.secured(), startTls, pipeliningKnown);
	if (session.pipelining() != pop3Check::kNotAsked) {
		fRecord.locker.Lock();
		fRecord.pipeliningHost =
			session.pipelining() == pop3Check::kOffered ? fRecord.hostName : BString();
		fRecord.locker.Unlock();
	}
	if (success)
		fRecord.storeResult(&session.identifiers());
	return success;
}

// True when the connection kept for IDLE was lost and the check should run
// again on a new one. fAccountRefused: an online account's login was refused.
bool
mailboxChecker::checkImap()
{
	fRecord.locker.Lock();
	std::string user(fRecord.userName.String(), fRecord.userName.Length());
	std::string secret(fRecord.password.String(), fRecord.password.Length());
	bool startTls = fRecord.security == "starttls";
	BString account(fRecord.account);
	fRecord.locker.Unlock();

	if (!account.IsEmpty() && !fOnlineAccount.secret(account, &secret))
		return false;
	imapCheck session(&fConnection, LayerConnection::DefaultLimits().reply);
	if (!session.open(user, secret, startTls)) {
		fAccountRefused = !account.IsEmpty() && session.refusedLogin();
		return false;
	}
	if (!session.count())
		return false;
	storeImap(session);
	refreshRow();
	fRecord.memory.saveCache();
	return watchImap(&session);
}

// Waits in IDLE and counts at each change and each due tick, until the
// connection is lost or hung up.
bool
mailboxChecker::watchImap(imapCheck* session)
{
	if (!session->offersIdle()) {
		session->logout();
		return false;
	}
	for (;;) {
		// Entering IDLE ends a check as far as the status line goes.
		fWatch.enter();
		keepResult();
		fStatus.post("Waiting...");
		imapWatch::Round round = fWatch.wait(session);
		if (round != imapWatch::kCounted)
			return round == imapWatch::kAgain;
		storeImap(*session);
		refreshRow();
		fRecord.memory.saveCache();
	}
}

// A new UIDVALIDITY makes every message new, once. A server that renews
// it at every check (one that keeps no UIDs for a folder never opened
// read-write) would make every message new at every check: after a second
// change in a row, the new count is the growth of the total.
void
mailboxChecker::storeImap(const imapCheck& session)
{
	identifierList list;
	imapWatch::identifiers(session, &list);
	fRecord.locker.Lock();
	uint32 before = imapWatch::validityOf(fRecord.idList);
	bool changed = before != 0 && before != session.uidValidity();
	bool byGrowth = changed && fRecord.validityChanged;
	if (fRecord.memory.keyKept())
		fRecord.validityChanged = changed;
	fRecord.locker.Unlock();
	fRecord.storeResult(&list, (int32)session.total(), byGrowth);
}

void
mailboxChecker::keepResult()
{
	fRecord.keepResult(fStatus.firstError());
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
mailboxChecker::restartCheck()
{
	fRecord.locker.Lock();
	fAgain = fChecking;
	fRecord.locker.Unlock();
	fWatch.hangUp();
}

bool
mailboxChecker::waitsInIdle()
{
	return fWatch.waitsInIdle();
}
