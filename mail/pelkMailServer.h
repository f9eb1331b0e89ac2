// pelkMailServer: one watched POP3 or IMAP mailbox: the holder of the
// mailbox's settings, a row of the server list (cells: host name, new
// count, total count), the counts and identifiers of its last check, and
// that check's result (the status line shows it for the selected row; a
// failed row is drawn as failedRowLook says). Its checks are its
// mailboxChecker's (ticks, the check thread, the sessions and IDLE); its
// identifiers survive a restart in its mailboxMemory; new mail is told by
// newMailTeller.
//
// Locking: `locker` guards every field below except the cells, and the
// fields of the rooms the record is made of. Hold it while reading or
// writing the settings (the editor, the settings writer); never hold it
// while waiting on the network or the shell. The cells belong to the main
// window: updateColumns() is called with the main window locked, and where
// both locks are needed the main window's comes first.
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

#include "headerSummary.h"
#include "identifierList.h"
#include "mailboxChecker.h"
#include "mailboxMemory.h"
#include "unseenMail.h"

#include <CLVEasyItem.h>
#include <LayerConnection.h>
#include <Locker.h>
#include <Messenger.h>
#include <String.h>
#include <SupportDefs.h>

#include <atomic>
#include <string>
#include <vector>

class BMessage;

class pelkMailServer : public CLVEasyItem {
public:
	pelkMailServer();
	// The entry at position index of the settings message's arrays.
	pelkMailServer(BMessage* settings, int32 index);
	virtual ~pelkMailServer();

	void saveToMessage(BMessage* settings);
	// Plays the alert when the new count is above 0 and sets the cells
	// (the "New" cell: the unseen mail's count when the mailbox keeps mail
	// new until seen).
	void updateColumns();
	// In the main window's thread: the user has looked at the mailbox. With
	// keepNew its unseen mail is emptied: the "New" cell shows 0 and the
	// notification goes. True when the cell changed.
	bool markSeen();
	// activationToken: the desktop's token for the program the command
	// starts (XDG_ACTIVATION_TOKEN), or NULL.
	void runCommand(const char* activationToken = NULL);

	// A row whose last check failed: its text in the error colour, a
	// warning mark before the host name. Others as the kit draws them.
	void DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex,
		bool complete) override;
	// A failed row's tooltip: its last result in full, which the row and the
	// status line may cut.
	bool GetToolTip(BString* text) override;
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
	void startAfresh(identifierList* cached, identifierList* cachedUnseen);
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
	// After an edit: the certificate the user would not trust is asked
	// about again at the next check.
	void forgetTrustAnswer();
	// Ends the connection a check keeps for IDLE (the mailbox is removed or
	// edited, or the program quits): its thread closes it within a slice of
	// its wait, and at once if it is between two waits.
	void hangUp();
	// In the main window's thread, after "Ok" in the editor, at start, and
	// after a resume or the network's return: a check at once, a
	// connection waiting in IDLE replaced; the interval counts from it.
	void checkNow();
	// Whether the check thread waits in IDLE now.
	bool waitsInIdle();
	// Whether a check of the mailbox runs now.
	bool checking();

	// The name the list, the alerts and the notifications know the
	// mailbox by: its own name when it has one, else its host name.
	BString shownName();

	// The settings are name, hostName, userName, password, commandLine,
	// interval, soundPath, security, certificate, account, preview, keepNew,
	// folders and the sign-in's; the rest is run-time state of the checks,
	// never saved.
	BString name;  // the user's name for the mailbox; may be empty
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
	// The id of the desktop's online account the mailbox signs in with
	// (its password or token asked at each check), or empty.
	BString account;
	bool preview;  // fetch and show who wrote new messages and what about
	// The IMAP folders watched (folderList); none: the INBOX.
	std::vector<std::string> folders;
	bool keepNew;  // new mail counts until the user looks at the mailbox
	// How the mailbox signs in: "password" (or empty), "browser" (OAuth2:
	// the provider's issuer, client ID and scopes) or "command" (the
	// command that prints an access token). No token is kept here.
	BString signIn;
	BString oauthIssuer;
	BString oauthClient;
	BString oauthScopes;
	BString tokenCommand;
	int32 newCount;  // what the latest check counted as new
	int32 totalCount;
	int32 tickCounter;
	identifierList idList;  // unique identifiers of the latest check
	unseenMail unseen;      // with keepNew: what came since the user looked
	// The newest of the messages the latest check counted as new, newest
	// first (none when the mailbox shows no previews).
	std::vector<headerSummary> previews;
	// "2 new in Work, 1 new in INBOX" after a check that found new mail in a
	// folder other than the INBOX; else empty.
	std::string newInFolders;
	bool connected;
	// The host text whose server offered PIPELINING at the last check that
	// read its capabilities; empty when it did not.
	BString pipeliningHost;
	// The check thread's own, unlocked: open only during a check.
	LayerConnection connection;
	thread_id checkThread;
	BLocker locker;

private:
	friend class mailboxChecker;

	void Init();
	void readSignIn(BMessage* settings, int32 index);
	// Stores a check's listing (count: its count, or the IMAP EXISTS) as
	// the record's identifiers and counts; byGrowth: the new count is the
	// growth of the total, as the identifiers cannot tell. unread: IMAP's
	// unread messages, which alone stay unseen mail; NULL on POP3.
	void storeResult(identifierList* list);
	void storeResult(identifierList* list, int32 count, bool byGrowth,
		std::vector<headerSummary> newest = std::vector<headerSummary>(),
		const identifierList* unread = NULL);
	static int32 compareLists(const identifierList& list, const identifierList& before);
	// firstError: the check's first error status, or empty.
	void keepResult(const BString& firstError);

	bool failed;           // the last check failed
	BString result;        // the last check's result, as lastResult() gives it
	bool validityChanged;  // IMAP: the UIDVALIDITY changed at the last check
	bool countedByTotal;   // the new count is the growth of the total
	std::atomic<int32> useCount;
	mailboxMemory memory;
	mailboxChecker checker;
};

#endif
