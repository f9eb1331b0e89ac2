// pelkServerWindow: the editor in which a mailbox is added ("Add Server",
// no record given) or changed ("Edit Server"). It ends with exactly one
// report to the main window: 'AddD' or 'EdtD' with the record after "Ok",
// 'EdtD' without one after "Cancel", Escape, Ctrl+W or the close box. "Ok"
// with a server text that cannot be used, or a browser or command sign-in
// over a connection in the clear, shows why and leaves the editor open.
// "Sign In…" opens a pelkSignInWindow for the login typed. A new mailbox
// may come from one of the desktop's online accounts: choosing one in
// "Account" fills the server, user and security, makes it IMAP, and leaves
// the password and the sign-in to the account.
#ifndef PELK_SERVER_WINDOW_H
#define PELK_SERVER_WINDOW_H

#include <LayerOnlineAccounts.h>
#include <String.h>
#include <Window.h>

#include <vector>

class BFilePanel;
class BMessenger;
class pelkMailServer;
class pelkServerView;

class pelkServerWindow : public BWindow {
public:
	pelkServerWindow(BRect frame, const char* title, BMessenger* messenger, pelkMailServer* server);
	~pelkServerWindow() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

	void okFunc();
	void cancelFunc();
	void fillServer();
	void clearView();

	pelkMailServer* mailServer;
	pelkServerView* serverView;
	BFilePanel* filePanel;
	// A copy of the main window's messenger: the main window may close
	// first (its close box), and a report to a closed window is lost safely.
	BMessenger* messenger;

private:
	void showServer();
	// index: the chosen account's position in fAccounts, or -1 for "None".
	void chooseAccount(int32 index);
	// The password, the sign-in and POP3 are the account's business while
	// one is chosen.
	void enableOwnSignIn(bool enabled);
	void openSignIn();
	bool serverAccepted();
	bool signInAccepted();
	bool holdsServer;  // the editor's use of an edited record is still its own
	std::vector<LayerOnlineAccount> fAccounts;  // offered to a new mailbox
	BString fAccountId;                         // the chosen one's, or empty
	// The provider the mailbox signs in at with the browser: the record's,
	// or the last sign-in's in this editor.
	BString oauthIssuer;
	BString oauthClient;
	BString oauthScopes;
};

#endif
