#include "pelkApp.h"

#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkServerWindow.h"
#include "pelkTopView.h"
#include "pelkWindow.h"

#include <Alert.h>
#include <ColumnListView.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <KeyStore.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <TextControl.h>

#include <cstdio>
#include <utility>
#include <vector>

const char* kPelkSignature = "application/x-vnd.QRV-Pelk";

pelkApp::pelkApp()
	: BApplication(kPelkSignature),
	  mainWindow(NULL)
{
	mainWindow = new pelkWindow(BRect(100, 100, 300, 480), "Pelk");
	mainWindow->Show();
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
	if (!mainWindow->Lock())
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

// The rows in list order. The main window is locked while they are read; a
// main window closed by its close box has left them in its quit request.
bool pelkApp::collectServers(BList* servers)
{
	// Only the main window's own request is believed: pointers that came
	// from another process mean nothing here.
	BMessage* current = CurrentMessage();
	if (current != NULL && current->what == B_QUIT_REQUESTED && !current->IsSourceRemote()
		&& current->HasInt32("pelk:length")) {
		void* server = NULL;
		for (int32 i = 0; current->FindPointer("pelk:server", i, &server) == B_OK; i++)
			servers->AddItem(server);
		return true;
	}
	if (!mainWindow->Lock())
		return false;
	ColumnListView* list = mainWindow->topView->serverList;
	for (int32 i = 0; i < list->CountItems(); i++)
		servers->AddItem(list->ItemAt(i));
	mainWindow->Unlock();
	return true;
}

void pelkApp::saveServers()
{
	BList servers;
	if (!collectServers(&servers))
		return;

	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", servers.CountItems());
	std::vector<std::pair<BString, BString>> logins;
	std::vector<BString> passwords;
	for (int32 i = 0; i < servers.CountItems(); i++) {
		pelkMailServer* server = static_cast<pelkMailServer*>(servers.ItemAt(i));
		server->locker.Lock();
		logins.emplace_back(server->hostName, server->userName);
		passwords.push_back(server->password);
		server->saveToMessage(&settings);
		server->locker.Unlock();
	}
	// The keyring may be slow: nothing is locked while it is asked.
	for (size_t i = 0; i < logins.size(); i++) {
		keyStore().SetPassword(logins[i].first.String(), logins[i].second.String(),
			passwords[i].String());
	}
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

	BFile file;
	file.SetCreationMode(0600);
	if (file.SetTo(temporary.String(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE) != B_OK)
		return false;
	ssize_t size = 0;
	bool written = settings.Flatten(&file, &size) == B_OK && file.Sync() == B_OK;
	file.Unset();

	BEntry entry(temporary.String());
	if (written && entry.Rename(path.Path(), true) == B_OK)
		return true;
	entry.Remove();
	return false;
}
