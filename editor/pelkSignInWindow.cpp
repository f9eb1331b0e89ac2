#include "pelkSignInWindow.h"

#include "signInToken.h"

#include <Button.h>
#include <InterfaceDefs.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <OAuthProvider.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include <cstring>

namespace {

// The providers a user picks by name; "Other…" leaves the fields to fill.
const struct {
	const char* label;
	const char* issuer;
	const char* scopes;
	const char* client;  // the build's client ID, empty when it has none
} kProviders[] = {
	{"Google", "https://accounts.google.com", "https://mail.google.com/", PELK_GOOGLE_CLIENT_ID},
	{"Microsoft", "https://login.microsoftonline.com/common/v2.0",
		"https://outlook.office.com/IMAP.AccessAsUser.All "
		"https://outlook.office.com/POP.AccessAsUser.All offline_access",
		PELK_MICROSOFT_CLIENT_ID},
	{"Other\xE2\x80\xA6", "", "", ""},
};
const int32 kOther = 2;

const uint32 kProviderChosen = 'SgPv';
const uint32 kSignIn = 'SgGo';
const uint32 kCancel = 'SgCn';
const uint32 kFinished = 'SgFn';

struct SignInJob {
	BOAuthProvider* provider;
	BMessenger window;
	BString host;
	BString user;
};

int32
ProviderOf(const char* issuer)
{
	if (*issuer == '\0')
		return 0;
	for (int32 i = 0; i < kOther; i++) {
		if (strcmp(kProviders[i].issuer, issuer) == 0)
			return i;
	}
	return kOther;
}

}  // namespace

pelkSignInWindow::pelkSignInWindow(BPoint where, const BMessenger& editor, const char* host,
	const char* user, const char* issuer, const char* client, const char* scopes)
	: BWindow(BRect(where.x, where.y, where.x + 280, where.y + 165), "Sign In", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	  fEditor(editor),
	  fHost(host),
	  fUser(user),
	  fThread(-1)
{
	BuildForm(issuer, client, scopes);
}

pelkSignInWindow::~pelkSignInWindow()
{
	StopSignIn();
}

void
pelkSignInWindow::BuildForm(const char* issuer, const char* client, const char* scopes)
{
	BView* form = new BView(Bounds(), "signInForm", 0, B_WILL_DRAW);
	form->SetViewColor(216, 216, 216, 255);
	AddChild(form);
	BPopUpMenu* menu = new BPopUpMenu("Provider");
	for (const auto& provider : kProviders)
		menu->AddItem(new BMenuItem(provider.label, new BMessage(kProviderChosen)));
	providerField = new BMenuField(BRect(5, 5, 275, 25), "", "Provider", menu,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	providerField->SetDivider(60);
	form->AddChild(providerField);
	const struct {
		BTextControl** control;
		const char* label;
		float top;
	} fields[] = {{&issuerControl, "Issuer", 30}, {&clientControl, "Client ID", 55},
		{&scopesControl, "Scopes", 80}};
	for (const auto& field : fields) {
		*field.control = new BTextControl(BRect(5, field.top, 275, field.top + 20), "", field.label,
			"", NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		(*field.control)->SetDivider(60);
		form->AddChild(*field.control);
	}
	statusView = new BStringView(BRect(5, 108, 275, 128), "", "");
	// The panel's grey: a white line would look like a field to type in.
	statusView->SetViewColor(216, 216, 216, 255);
	form->AddChild(statusView);
	BButton* signIn = new BButton(BRect(140, 135, 205, 155), "", "Sign In", new BMessage(kSignIn),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	signIn->MakeDefault(true);
	form->AddChild(signIn);
	form->AddChild(new BButton(BRect(210, 135, 275, 155), "", "Cancel", new BMessage(kCancel),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE));

	int32 provider = ProviderOf(issuer);
	ChooseProvider(provider);
	if (provider == kOther)
		issuerControl->SetText(issuer);
	if (*client != '\0')
		clientControl->SetText(client);
	if (*scopes != '\0')
		scopesControl->SetText(scopes);
	issuerControl->MakeFocus(true);
}

void
pelkSignInWindow::ChooseProvider(int32 index)
{
	providerField->Menu()->ItemAt(index)->SetMarked(true);
	issuerControl->SetText(kProviders[index].issuer);
	clientControl->SetText(kProviders[index].client);
	scopesControl->SetText(kProviders[index].scopes);
}

void
pelkSignInWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kProviderChosen:
			ChooseProvider(providerField->Menu()->IndexOf(providerField->Menu()->FindMarked()));
			break;
		case kSignIn: StartSignIn(); break;
		case kCancel: Quit(); break;
		case kFinished: Finished(message); break;
		default: BWindow::MessageReceived(message); break;
	}
}

// Escape is "Cancel".
void
pelkSignInWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN && message->FindInt8("byte") == B_ESCAPE) {
		Quit();
		return;
	}
	BWindow::DispatchMessage(message, handler);
}

void
pelkSignInWindow::StartSignIn()
{
	if (fThread >= 0)
		return;
	fProvider = std::make_unique<BOAuthProvider>(issuerControl->Text(), clientControl->Text(),
		signInToken::clientSecretFor(clientControl->Text()), scopesControl->Text());
	statusView->SetText("Waiting for the browser\xE2\x80\xA6");
	SignInJob* job = new SignInJob{fProvider.get(), BMessenger(this), fHost, fUser};
	fThread = spawn_thread(SignInThread, "sign_in_thread", B_NORMAL_PRIORITY, job);
	if (fThread < 0) {
		delete job;
		statusView->SetText("Pelk could not start the sign-in.");
		return;
	}
	resume_thread(fThread);
}

// The refresh token goes from the provider's answer straight to the
// keyring; the window only hears how the sign-in ended.
int32
pelkSignInWindow::SignInThread(void* data)
{
	std::unique_ptr<SignInJob> job(static_cast<SignInJob*>(data));
	BOAuthTokens tokens;
	status_t status = job->provider->SignIn(&tokens);
	BString error(job->provider->ErrorText());
	if (status == B_OK && tokens.refreshToken.IsEmpty()) {
		status = B_ERROR;
		error = "the provider sent no refresh token";
	}
	if (status == B_OK)
		signInToken::refreshTokens().SetPassword(job->host, job->user, tokens.refreshToken);
	BMessage done(kFinished);
	done.AddInt32("status", status);
	done.AddString("error", error);
	job->window.SendMessage(&done);
	return 0;
}

void
pelkSignInWindow::Finished(BMessage* message)
{
	wait_for_thread(fThread, NULL);
	fThread = -1;
	int32 status = message->FindInt32("status");
	if (status == B_CANCELED)
		return;
	if (status != B_OK) {
		statusView->SetText((BString("Sign-in failed: ") << message->FindString("error")).String());
		return;
	}
	statusView->SetText("Signed in");
	BMessage report('SgOk');
	report.AddString("issuer", issuerControl->Text());
	report.AddString("client", clientControl->Text());
	report.AddString("scopes", scopesControl->Text());
	fEditor.SendMessage(&report);
}

void
pelkSignInWindow::StopSignIn()
{
	if (fThread < 0)
		return;
	fProvider->Cancel();
	wait_for_thread(fThread, NULL);
	fThread = -1;
}
