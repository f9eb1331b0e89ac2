#include "pelkApp.h"

#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkServerWindow.h"
#include "pelkTopView.h"
#include "pelkWindow.h"

#include <Alert.h>
#include <Autolock.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <KeyStore.h>
#include <Message.h>
#include <Messenger.h>
#include <TextControl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

const char* kPelkSignature = "application/x-vnd.QRV-Pelk";

pelkApp::pelkApp()
	: BApplication(kPelkSignature),
	  mainWindow(NULL)
{
	mainWindow = new pelkWindow(BRect(100, 100, 300, 480), "Pelk");
	mainMessenger = BMessenger(mainWindow);
	mainWindow->Show();
}

pelkApp::~pelkApp()
{
	BAutolock lock(keptLock);
	releaseKeptServers();
}

void pelkApp::MessageReceived(BMessage* message)
{
	if (message->what == 'SvSr') {
		saveServers();
		return;
	}
	BApplication::MessageReceived(message);
}

bool pelkApp::QuitRequested()
{
	saveServers();
	return BApplication::QuitRequested();
}

void pelkApp::RefsReceived(BMessage* message)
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

BPath pelkApp::settingsPath()
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append("Pelk.conf");
	return path;
}

BKeyStore& pelkApp::keyStore()
{
	// Made once and never destroyed: check threads may still run while the
	// process exits.
	static BKeyStore* store = new BKeyStore(kPelkSignature, "Pelk");
	return *store;
}

void pelkApp::settlePassword(pelkMailServer* server)
{
	if (server->password.Length() > 0)
		return;
	keyStore().GetPassword(server->hostName.String(), server->userName.String(),
		&server->password);
}

void pelkApp::warnIfPasswordsAreNotKept()
{
	if (!keyStore().ShouldWarnUser())
		return;
	printf("%s\n", keyStore().WarningText());
	fflush(stdout);
	(new BAlert("", keyStore().WarningText(), "ok", NULL, NULL, B_WIDTH_AS_USUAL,
		B_WARNING_ALERT))->Go();
}

// Copies the rows, in list order, into the settings message and their
// logins into *logins, all while the records cannot go away: with the main
// window locked (its Remove runs in its own thread), or, once the window has
// closed, from the rows it left (held for this save).
bool pelkApp::collectServers(BMessage* settings, std::vector<Login>* logins)
{
	// A messenger's lock fails safely once the window has closed.
	if (mainMessenger.LockTarget()) {
		ColumnListView* list = mainWindow->topView->serverList;
		settings->AddInt32("pelk:length", list->CountItems());
		for (int32 i = 0; i < list->CountItems(); i++)
			copyServer(static_cast<pelkMailServer*>(list->ItemAt(i)), settings, logins);
		mainWindow->Unlock();
		return true;
	}
	BAutolock lock(keptLock);
	settings->AddInt32("pelk:length", keptServers.CountItems());
	for (int32 i = 0; i < keptServers.CountItems(); i++)
		copyServer(static_cast<pelkMailServer*>(keptServers.ItemAt(i)), settings, logins);
	return true;
}

void pelkApp::keepServers(const BList& servers)
{
	BAutolock lock(keptLock);
	releaseKeptServers();
	for (int32 i = 0; i < servers.CountItems(); i++) {
		pelkMailServer* server = static_cast<pelkMailServer*>(servers.ItemAt(i));
		server->Retain();
		keptServers.AddItem(server);
	}
}

void pelkApp::releaseKeptServers()
{
	for (int32 i = 0; i < keptServers.CountItems(); i++)
		static_cast<pelkMailServer*>(keptServers.ItemAt(i))->Release();
	keptServers.MakeEmpty();
}

void pelkApp::copyServer(pelkMailServer* server, BMessage* settings, std::vector<Login>* logins)
{
	server->locker.Lock();
	logins->push_back({server->hostName, server->userName, server->password});
	server->saveToMessage(settings);
	server->locker.Unlock();
}

void pelkApp::saveServers()
{
	BMessage settings('SvSr');
	std::vector<Login> logins;
	if (!collectServers(&settings, &logins))
		return;

	// Mailboxes of the same login share one entry. An empty password, which
	// removes the entry, must not wipe the one another of them keeps.
	std::map<std::pair<std::string, std::string>, BString> entries;
	for (const Login& login : logins) {
		BString& password = entries[{login.host.String(), login.user.String()}];
		if (login.password.Length() > 0)
			password = login.password;
	}
	// The keyring may be slow: nothing is locked while it is asked.
	for (const auto& [login, password] : entries)
		keyStore().SetPassword(login.first.c_str(), login.second.c_str(), password.String());
	warnIfPasswordsAreNotKept();

	if (!writeSettings(settings)) {
		(new BAlert("", "File Error", "fuck", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT))
			->Go();
	}
}

// Writes a new file beside the old one and puts it in the old one's place
// only once it is complete on disk, so a failed save never costs the list
// that was saved before. The file is the user's alone: it holds command
// lines that the program runs.
bool pelkApp::writeSettings(const BMessage& settings)
{
	BPath path = settingsPath();
	BString temporary(path.Path());
	temporary << ".new";

	// A file left by a save that died would keep its own permissions.
	BEntry entry(temporary.String());
	if (entry.Exists() && !entry.IsDirectory())
		entry.Remove();
	BFile file;
	file.SetCreationMode(0600);
	if (file.SetTo(temporary.String(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS) != B_OK)
		return false;
	ssize_t size = 0;
	bool written = settings.Flatten(&file, &size) == B_OK && file.Sync() == B_OK;
	file.Unset();

	if (written && entry.Rename(path.Path(), true) == B_OK)
		return true;
	entry.Remove();
	return false;
}
