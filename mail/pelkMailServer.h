// pelkMailServer: one watched POP3 or IMAP mailbox. It is at once the
// holder of the mailbox's settings, a row of the server list (cells: host
// name, new count, total count) and the object that polls the mailbox:
// every tick (Go) starts a short "check_mail_thread" that counts the tick
// and, when the interval is reached, runs one check (POP3: USER, PASS,
// STAT, UIDL; IMAP: an imapCheck) and refreshes the row.
//
// IDLE: when the IMAP server offers it, the check thread keeps its
// connection after the check and waits in IDLE; a change in the mailbox
// counts again on the same connection at once. The ticks go on meanwhile:
// a due tick, or 25 minutes in IDLE, has the waiting thread prove the
// connection alive and count (no second connection), and a lost connection
// is replaced by a new check unless it ended within 10 s of entering IDLE.
// hangUp() ends such a connection.
//
// Locking: `locker` guards every field below except the cells. Hold it
// while reading or writing the settings (the editor, the settings writer);
// never hold it while waiting on the network or the shell. The cells belong
// to the main window: updateColumns() is called with the main window
// locked, and where both locks are needed the main window's comes first.
//
// What the user is told: the record keeps its last check's result (the
// status line shows it for the selected row), draws its row in an error
// colour with a warning mark while its last check failed, and shows a
// desktop notification when a check counts new mail.
//
// Identifiers survive a restart: those of the last good check are kept in
// the cache folder under the mailbox's key (identifierCache), read back
// when the record is made, so the first check after a start counts only
// what arrived meanwhile.
//
// Lifetime: the record counts its users. It starts with one use, the
// list's. A check thread holds a use while it runs (Go takes it), and an
// editor that works on the record takes one with Retain() and gives it back
// with Release(). The main window's Remove takes the row out of the list
// and calls Release(); the record deletes itself when the last use goes, so
// a removed record outlives its running check and its open editor. Delete a
// record directly only when nothing else can hold it (never checked, never
// edited).
#ifndef PELK_MAIL_SERVER_H
#define PELK_MAIL_SERVER_H

#include "identifierList.h"
#include "imapLink.h"
#include "pop3LineReader.h"

#include <CLVEasyItem.h>
#include <LayerConnection.h>
#include <Locker.h>
#include <Messenger.h>
#include <String.h>
#include <SupportDefs.h>

#include <atomic>

class BMessage;

class imapCheck;

class pelkMailServer : public CLVEasyItem, private imapLink {
public:
	pelkMailServer();
	// The entry at position index of the settings message's arrays.
	pelkMailServer(BMessage* settings, int32 index);
	virtual ~pelkMailServer();

	void saveToMessage(BMessage* settings);
	// Plays the alert when the new count is above 0 and sets the cells.
	void updateColumns();
	void runCommand();

	// A row whose last check failed: its text in the error colour, a
	// warning mark before the host name. Others as the kit draws them.
	void DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex,
		bool complete) override;
	bool lastCheckFailed();
	// "Checked HH:MM: N new of M" or "HH:MM **ERROR ...**"; empty before
	// the first check.
	BString lastResult();

	// The name of the cache file of the mailbox's key (protocol, host name,
	// user name) as it stands.
	BString cacheName();
	// Whether the key has changed since the record's identifiers were
	// read (an edit), or none were ever read (a new record); with the
	// record locked.
	bool keyChanged();
	// With the record locked: counts 0, no last result, and cached (taken
	// over), the identifiers cached for the key as it stands now, read
	// before locking, as a record made anew for that mailbox.
	void startAfresh(identifierList* cached);
	// The cache name the key had before the last startAfresh, once; empty
	// when it has been taken or the key never changed.
	BString takeLeftCacheName();
	// The row has left the list: a check that ends later plays, shows and
	// keeps nothing for it. Waits for a cache write under way.
	void leaveList();
	// Tells a notification's "Open" apart from those of other records
	// (unlike the record's address, never used again by another record).
	const uint32 notificationTag;

	void Retain();
	void Release();

	// One tick: starts a check thread on the record.
	void Go();
	// Ends the connection a check keeps for IDLE (the mailbox is removed or
	// edited, or the program quits): its thread closes it within a slice of
	// its wait, and at once if it is between two waits.
	void hangUp();
	// After an edit: as hangUp, and a check that runs (in IDLE or not) runs
	// again at once with the settings as they are now.
	void restartCheck();
	// How often a wait in IDLE is renewed (DONE, a count, IDLE again) when
	// no tick comes first; for the connections' waits from now on.
	static void SetIdleRenewal(bigtime_t period);
	// Whether the check thread waits in IDLE now.
	bool waitsInIdle();

	// The settings are hostName, userName, password, commandLine, interval,
	// soundPath, security and certificate; the rest is run-time state of
	// the checks, never saved.
	BString hostName;
	BString userName;
	BString password;
	BString commandLine;  // run through the shell when the row is invoked
	int32
		protocol;  // 'POP3' (port 110, TLS 995) or 'IMAP' (143, TLS 993) unless the host gives one
	int32 interval;       // ticks (minutes) between checks
	BString soundPath;    // alert sound file; may be empty
	BString security;     // "tls", "starttls" or "none"
	BString certificate;  // pinned leaf certificate: SHA-256 in hex, or empty
	int32 newCount;
	int32 totalCount;
	int32 tickCounter;
	identifierList idList;  // unique identifiers of the latest check
	bool connected;
	// The host text whose server offered PIPELINING at the last check that
	// read its capabilities; empty when it did not.
	BString pipeliningHost;
	// The check thread's own, unlocked: open only during a check.
	LayerConnection connection;
	thread_id checkThread;
	BLocker locker;

private:
	static int32 thread_func(void* data);
	void checkMail();
	bool startCheckIfDue();
	bool runCheck();
	bool takeCheckAgain();
	void openSocket();
	void connectToServer(const char* host);
	bool secureConnection();
	bool readCapabilities(BString* names);
	bool readCapabilityReply(BString* names);
	bool startTLSIfAsked();
	bool pipeliningRemembered();
	void rememberPipelining(const BString& capabilities);
	bool askToTrust();
	// False when the exchange failed; the record then stays as it was.
	bool getMessages();
	bool exchangeOneAtATime(const BString& user, const BString& pass);
	bool exchangeInOneWrite(const BString& user, const BString& pass, bool withCapabilities);
	bool readBatchReply(BString* line, int32 repliesAfter);
	void dropReplies(int32 count);
	int32 compareLists(const identifierList& list, const identifierList& before);
	void closeSocket();
	void sock_writeline(BString* line);
	// False when the connection ended or failed before a line came.
	bool sock_readline(BString* line);
	bool readLine(BString* line, bool acceptCut);
	bool receiveLine(BString* line, bool acceptCut, BString* cause);
	bool readReply(const char* command, BString* line);
	bool readIdentifiers(identifierList* list);
	void storeResult(identifierList* list);
	void storeResult(identifierList* list, int32 count, bool byGrowth);
	bool keyKept();
	bool resultWanted();
	BString withoutPassword(const BString& text);
	void sendStatus(const char* text) override;
	uint16 defaultPort(bool implicitTLS);
	// True when the connection kept for IDLE was lost and the check should
	// run again on a new one.
	bool checkImap();
	bool watchImap(imapCheck* session);
	void storeImap(const imapCheck& session);
	static uint32 validityOf(const identifierList& list);
	void setIdling(bool waiting);
	bool sendBytes(const char* bytes, size_t length) override;
	ssize_t receiveBytes(char* buffer, size_t size, bigtime_t limit) override;
	bool startTls() override;
	const char* failure() override;
	WaitEnd idleWaitEnd() override;
	void fail(const char* cause);
	void refreshRow();
	void Init();
	void noteError(const char* status);
	void keepResult();
	void saveCache();
	void notifyNewMail();
	void drawFailedCell(BView* owner, BRect cell, int32 columnIndex);

	BMessenger mainWindowOfCheck();

	bool checking;           // a check of this record runs
	bool idling;             // its thread waits in IDLE
	bool idleDue;            // a tick made a check due while it waits
	bool hangingUp;          // hangUp() since the check began
	bool checkAgain;         // restartCheck() asked for another run
	bigtime_t idleSince;     // when the check thread last entered IDLE (its own)
	bigtime_t receiveLimit;  // the reply limit the connection has now
	BString checkError;      // the first error status of the check under way
	bool failed;             // the last check failed
	BString result;          // the last check's result, as lastResult() gives it
	BString keyCache;        // cache name of the key the identifiers belong to
	BString leftCache;       // cache name before the last startAfresh
	BString checkKey;        // cache name of the key the running check began with
	bool cacheStale;         // the identifiers changed since they were written
	bool validityChanged;    // IMAP: the UIDVALIDITY changed at the last check
	bool countedByTotal;     // the new count is the growth of the total
	// Held while a cache file is written; leaving the list waits for it.
	BLocker cacheLocker;
	bool inList;
	bool secured;                // the check's mailbox is "tls" or "starttls"
	BString refusedCertificate;  // fingerprint of the last check's refused one
	BString refusedCause;
	BString trustAsked;     // the fingerprint the user was last asked to trust
	BMessenger mainWindow;  // where the check's status and cells go
	std::atomic<int32> useCount;
	pop3LineReader reader;  // lines of the connection of the check in progress
};

#endif
