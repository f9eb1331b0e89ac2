#include "pelkApp.h"

#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkServerWindow.h"
#include "pelkSettingsFile.h"
#include "pelkTopView.h"
#include "pelkWindow.h"

#include <Alert.h>
#include <Autolock.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <KeyStore.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <TextControl.h>

#include <cstdio>
#include <vector>

const char* kPelkSignature = "application/x-vnd.QRV-Pelk";

// The alerts of the start (a damaged settings file, passwords that are not
// kept) come once the application's loop runs: a quit signal or the
// display's loss then ends their wait, and the quit goes on.
static const uint32 kStartAlerts = 'StAl';

pelkApp::pelkApp() : BApplication(kPelkSignature), mainWindow(NULL), systemEvents(NULL)
{
	mainWindow = new pelkWindow(BRect(100, 100, 300, 480), "Pelk");
	mainMessenger = BMessenger(mainWindow);
	// Checks wait only once the network has gone: a machine whose only
	// routes are to its local network has no default route, which the
	// monitor reads as no network, and its mailboxes must still be checked.
	systemEvents = new LayerSystemEvents(mainMessenger);
	mainWindow->Show();
	PostMessage(kStartAlerts);
}

pelkApp::~pelkApp()
{
	delete systemEvents;
	BAutolock lock(keptLock);
	releaseKeptServers();
}

void
pelkApp::MessageReceived(BMessage* message)
{
	if (message->what == 'SvSr') {
		saveServers();
		return;
	}
	if (message->what == kStartAlerts) {
		pelkSettingsFile::tellLoadError();
		warnIfPasswordsAreNotKept();
		return;
	}
	BApplication::MessageReceived(message);
}

bool
pelkApp::QuitRequested()
{
	saveServers();
	return BApplication::QuitRequested();
}

void
pelkApp::RefsReceived(BMessage* message)
{
	entry_ref ref;
	if (message->FindRef("refs", 0, &ref) != B_OK)
		return;
	BEntry entry(&ref, true);
	BPath path;
	if (entry.GetPath(&path) != B_OK)
		return;

	// The editor may close at any moment: it is reached through a messenger,
	// whose lock fails once the window is gone.
	if (!mainMessenger.LockTarget())
		return;
	bool editorOpen = mainWindow->editorOpen;
	BMessenger editor = mainWindow->editorMessenger;
	mainWindow->Unlock();
	if (!editorOpen || !editor.LockTarget())
		return;
	BLooper* looper = NULL;
	editor.Target(&looper);
	pelkServerWindow* editWindow = static_cast<pelkServerWindow*>(looper);
	editWindow->serverView->soundControl->SetText(path.Path());
	editWindow->Unlock();
}

void
pelkApp::warnIfPasswordsAreNotKept()
{
	BKeyStore& store = pelkPasswords::keyStore();
	if (!store.ShouldWarnUser())
		return;
	printf("%s\n", store.WarningText());
	fflush(stdout);
	(new BAlert("", store.WarningText(), "ok", NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
		->Go();
}

// Copies the rows, in list order, into the settings message and into
// *rows, all while the records cannot go away: with the main window locked
// (its Remove runs in its own thread), or, once the window has closed, from
// the rows it left (held for this save).
void
pelkApp::collectServers(BMessage* settings, std::vector<pelkPasswords::Row>* rows)
{
	// A messenger's lock fails safely once the window has closed.
	if (mainMessenger.LockTarget()) {
		ColumnListView* list = mainWindow->topView->serverList;
		settings->AddInt32("pelk:length", list->CountItems());
		for (int32 i = 0; i < list->CountItems(); i++)
			copyServer(static_cast<pelkMailServer*>(list->ItemAt(i)), settings, rows);
		mainWindow->Unlock();
		return;
	}
	BAutolock lock(keptLock);
	settings->AddInt32("pelk:length", keptServers.CountItems());
	for (int32 i = 0; i < keptServers.CountItems(); i++)
		copyServer(static_cast<pelkMailServer*>(keptServers.ItemAt(i)), settings, rows);
}

void
pelkApp::keepServers(const BList& servers)
{
	BAutolock lock(keptLock);
	releaseKeptServers();
	for (int32 i = 0; i < servers.CountItems(); i++) {
		pelkMailServer* server = static_cast<pelkMailServer*>(servers.ItemAt(i));
		server->Retain();
		keptServers.AddItem(server);
	}
}

void
pelkApp::releaseKeptServers()
{
	for (int32 i = 0; i < keptServers.CountItems(); i++)
		static_cast<pelkMailServer*>(keptServers.ItemAt(i))->Release();
	keptServers.MakeEmpty();
}

void
pelkApp::copyServer(pelkMailServer* server, BMessage* settings,
	std::vector<pelkPasswords::Row>* rows)
{
	server->locker.Lock();
	rows->push_back({server->hostName, server->userName, server->password});
	server->saveToMessage(settings);
	server->locker.Unlock();
}

bool
pelkApp::writeServers(BMessage* settings, const std::vector<pelkPasswords::Row>& rows)
{
	setPasswordItems(settings, pelkPasswords::store(rows));
	return pelkSettingsFile::write(*settings);
}

// The record writes its "password" item empty; the keyring's answer says
// which of them keep the file's password.
void
pelkApp::setPasswordItems(BMessage* settings, const std::vector<BString>& items)
{
	for (size_t i = 0; i < items.size(); i++) {
		if (items[i].Length() > 0)
			settings->ReplaceString("password", (int32)i, items[i].String());
	}
}

// The keyring may be slow: nothing is locked while it is asked.
void
pelkApp::saveServers()
{
	BMessage settings('SvSr');
	std::vector<pelkPasswords::Row> rows;
	collectServers(&settings, &rows);
	bool written = writeServers(&settings, rows);
	warnIfPasswordsAreNotKept();
	if (!written) {
		(new BAlert("", "File Error", "fuck", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
	}
}
