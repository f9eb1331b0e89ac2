// pelkApp: the application object. It makes and shows the main window,
// saves the mailbox list when the application quits (and on 'SvSr'), and
// hands a file chosen in the editor's file panel to the open editor.
#ifndef PELK_APP_H
#define PELK_APP_H

#include <Application.h>
#include <List.h>
#include <Locker.h>
#include <Messenger.h>
#include <Path.h>
#include <String.h>

#include <vector>

class BKeyStore;
class pelkMailServer;
class pelkWindow;

extern const char* kPelkSignature;

class pelkApp : public BApplication {
public:
	pelkApp();
	~pelkApp() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	void RefsReceived(BMessage* message) override;

	void saveServers();
	// The main window, as it closes, leaves its rows for the save that
	// follows; they are let go when the application goes.
	void keepServers(const BList& servers);

	// The settings file: Pelk.conf in the user's settings folder.
	static BPath settingsPath();
	// The passwords' store, shared by the settings reader and writer.
	static BKeyStore& keyStore();
	// Takes a record's password from the store when the settings file
	// gave none.
	static void settlePassword(pelkMailServer* server);
	// Tells the user, once per run, that passwords are kept only until the
	// program quits.
	static void warnIfPasswordsAreNotKept();

	pelkWindow* mainWindow;

private:
	struct Login {
		BString host;
		BString user;
		BString password;
	};

	bool collectServers(BMessage* settings, std::vector<Login>* logins);
	static void copyServer(pelkMailServer* server, BMessage* settings,
		std::vector<Login>* logins);
	static bool writeSettings(const BMessage& settings);
	void releaseKeptServers();

	// The main window as a target that fails safely once it has closed.
	BMessenger mainMessenger;
	// The rows the main window left as it closed (each held with Retain).
	BLocker keptLock;
	BList keptServers;
};

#endif
