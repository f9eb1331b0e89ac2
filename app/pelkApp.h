// pelkApp: the application object. It makes and shows the main window,
// saves the mailbox list when the application quits (and on 'SvSr'), and
// hands a file chosen in the editor's file panel to the open editor.
#ifndef PELK_APP_H
#define PELK_APP_H

#include "pelkPasswords.h"

#include <Application.h>
#include <LayerSystemEvents.h>
#include <List.h>
#include <Locker.h>
#include <Messenger.h>
#include <String.h>

#include <vector>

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
	// The second half of a save, once the rows are copied (ROWS, in list
	// order, and SETTINGS from their saveToMessage): the keyring brought in
	// step, the file written. False when the file could not be written.
	static bool writeServers(BMessage* settings, const std::vector<pelkPasswords::Row>& rows);
	// The main window, as it closes, leaves its rows for the save that
	// follows; they are let go when the application goes.
	void keepServers(const BList& servers);

	// Tells the user, once per run, that passwords are kept only until the
	// program quits.
	static void warnIfPasswordsAreNotKept();

	pelkWindow* mainWindow;

private:
	void collectServers(BMessage* settings, std::vector<pelkPasswords::Row>* rows);
	static void copyServer(pelkMailServer* server, BMessage* settings,
		std::vector<pelkPasswords::Row>* rows);
	static void setPasswordItems(BMessage* settings, const std::vector<BString>& items);
	void releaseKeptServers();

	// The main window as a target that fails safely once it has closed.
	BMessenger mainMessenger;
	// Tells the main window of a resume and of the network's changes.
	LayerSystemEvents* systemEvents;
	// The rows the main window left as it closed (each held with Retain).
	BLocker keptLock;
	BList keptServers;
};

#endif
