// pelkSignInWindow: the small window where a mailbox signs in with the
// browser: a provider ("Google", "Microsoft" with their issuer, scopes and
// the build's client ID filled in, or "Other…"), the issuer's address, the
// client ID and the scopes, "Sign In" and "Cancel". "Sign In" opens the
// system browser on the provider's page and waits (at most 5 minutes) in a
// thread of its own; the refresh token goes into the keyring for the
// mailbox's login, and the window shows "Signed in" or the provider's
// error. After a sign-in the editor gets a 'SgOk' report with "issuer",
// "client" and "scopes". "Cancel", Escape and the close box end the wait
// and the window.
#ifndef PELK_SIGN_IN_WINDOW_H
#define PELK_SIGN_IN_WINDOW_H

#include <Messenger.h>
#include <String.h>
#include <Window.h>

#include <memory>

class BMenuField;
class BOAuthProvider;
class BStringView;
class BTextControl;

class pelkSignInWindow : public BWindow {
public:
	// HOST and USER name the login whose refresh token is kept; ISSUER,
	// CLIENT and SCOPES are the mailbox's so far (empty: Google's).
	pelkSignInWindow(BPoint where, const BMessenger& editor, const char* host, const char* user,
		const char* issuer, const char* client, const char* scopes);
	~pelkSignInWindow() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

	BMenuField* providerField;
	BTextControl* issuerControl;
	BTextControl* clientControl;
	BTextControl* scopesControl;
	BStringView* statusView;

private:
	void BuildForm(const char* issuer, const char* client, const char* scopes);
	void ChooseProvider(int32 index);
	void StartSignIn();
	void Finished(BMessage* message);
	void StopSignIn();
	static int32 SignInThread(void* data);

	BMessenger fEditor;
	BString fHost;
	BString fUser;
	std::unique_ptr<BOAuthProvider> fProvider;
	thread_id fThread;
};

#endif
