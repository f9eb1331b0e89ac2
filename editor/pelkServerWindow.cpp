#include "pelkServerWindow.h"

#include "PassControl.h"
#include "identifierCache.h"
#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkSignInWindow.h"

#include <Alert.h>
#include <CheckBox.h>
#include <FilePanel.h>
#include <LayerServerAddress.h>
#include <Message.h>
#include <Messenger.h>
#include <RadioButton.h>
#include <Slider.h>
#include <TextControl.h>

#include <cstring>

pelkServerWindow::pelkServerWindow(BRect frame, const char* title, BMessenger* messenger,
	pelkMailServer* server)
	: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE),
	  mailServer(server),
	  serverView(NULL),
	  filePanel(NULL),
	  messenger(new BMessenger(*messenger)),
	  holdsServer(false)
{
	serverView = new pelkServerView(Bounds(), "pelkServerView");
	AddChild(serverView);
	if (mailServer != NULL) {
		// The record stays alive while the form is open, even when its row
		// is removed meanwhile.
		mailServer->Retain();
		holdsServer = true;
		showServer();
	}
	filePanel = new BFilePanel(B_OPEN_PANEL, NULL, NULL, 0, false, NULL, NULL, false, true);
}

pelkServerWindow::~pelkServerWindow()
{
	delete filePanel;
	delete messenger;
	if (holdsServer)
		mailServer->Release();
}

void
pelkServerWindow::showServer()
{
	mailServer->locker.Lock();
	serverView->setSecurity(mailServer->security.String());
	serverView->previewBox->SetValue(mailServer->preview ? B_CONTROL_ON : B_CONTROL_OFF);
	serverView->hostControl->SetText(mailServer->hostName.String());
	serverView->userControl->SetText(mailServer->userName.String());
	serverView->passControl->SetText(mailServer->password.String());
	serverView->freqSlider->SetValue(mailServer->interval);
	serverView->soundControl->SetText(mailServer->soundPath.String());
	serverView->commandControl->SetText(mailServer->commandLine.String());
	serverView->tokenCommandControl->SetText(mailServer->tokenCommand.String());
	serverView->setSignIn(mailServer->signIn.String());
	oauthIssuer = mailServer->oauthIssuer;
	oauthClient = mailServer->oauthClient;
	oauthScopes = mailServer->oauthScopes;
	bool imap = mailServer->protocol == 'IMAP';
	mailServer->locker.Unlock();
	serverView->pop3Button->SetValue(imap ? 0 : 1);
	serverView->imapButton->SetValue(imap ? 1 : 0);
}

void
pelkServerWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case 'OkBt':
			if (!serverAccepted())
				break;
			okFunc();
			Quit();
			break;
		case 'Cncl':
			cancelFunc();
			Quit();
			break;
		case 'SdEt': filePanel->Show(); break;
		case 'SgIn': serverView->updateSignInFields(); break;
		case 'SgBt': openSignIn(); break;
		case 'SgOk':
			oauthIssuer = message->FindString("issuer");
			oauthClient = message->FindString("client");
			oauthScopes = message->FindString("scopes");
			break;
		default: BWindow::MessageReceived(message); break;
	}
}

void
pelkServerWindow::openSignIn()
{
	BPoint where = Frame().LeftTop() + BPoint(20, 60);
	(new pelkSignInWindow(where, BMessenger(this), serverView->hostControl->Text(),
		 serverView->userControl->Text(), oauthIssuer.String(), oauthClient.String(),
		 oauthScopes.String()))
		->Show();
}

bool
pelkServerWindow::QuitRequested()
{
	cancelFunc();
	return true;
}

void
pelkServerWindow::okFunc()
{
	BMessage report;
	if (mailServer != NULL) {
		fillServer();
		report.what = 'EdtD';
		// The use of the record goes with the report: the main window gives
		// it back once it has refreshed the row.
		holdsServer = false;
	} else {
		report.what = 'AddD';
		mailServer = new pelkMailServer();
		fillServer();
	}
	report.AddPointer("server", mailServer);
	messenger->SendMessage(&report, (BHandler*)NULL, B_INFINITE_TIMEOUT);
	clearView();
	Hide();
}

// A server text that no check could use is refused with the reason, and the
// form stays open to mend it. The port does not matter here. The alert is
// shown, not waited for: the editor keeps drawing and stays unlocked while
// it is up.
bool
pelkServerWindow::serverAccepted()
{
	const char* reason = NULL;
	switch (LayerServerAddress::parse(serverView->hostControl->Text(), 110).problem) {
		case LayerServerAddress::kNoProblem: return signInAccepted();
		case LayerServerAddress::kBadPort:
			reason = "The server's port must be a number from 1 to 65535.";
			break;
		case LayerServerAddress::kUnclosedBracket:
			reason = "The server's address has an unclosed bracket.";
			break;
	}
	(new BAlert("", reason, "Ok", NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Show();
	return false;
}

// A token never goes over a connection in the clear.
bool
pelkServerWindow::signInAccepted()
{
	if (strcmp(serverView->signIn(), "password") == 0
		|| strcmp(serverView->security(), "none") != 0)
		return true;
	(new BAlert("",
		 "A sign-in with the browser or a token command needs a secure connection: choose TLS "
		 "or STARTTLS under Security.",
		 "Ok", NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
		->Show();
	return false;
}

void
pelkServerWindow::cancelFunc()
{
	BMessage report('EdtD');
	messenger->SendMessage(&report, (BHandler*)NULL, B_INFINITE_TIMEOUT);
}

void
pelkServerWindow::fillServer()
{
	// Another key's cached identifiers are read before the record is
	// locked: drawing its row waits for that lock.
	int32 protocol = serverView->imapButton->Value() != 0 ? 'IMAP' : 'POP3';
	BString key = identifierCache::nameFor(protocol, serverView->hostControl->Text(),
		serverView->userControl->Text());
	identifierList cached;
	if (key != mailServer->cacheName())
		identifierCache::read(key, &cached);
	mailServer->locker.Lock();
	mailServer->security = serverView->security();
	mailServer->preview = serverView->previewBox->Value() == B_CONTROL_ON;
	// A pinned certificate is trusted for its own server only.
	if (mailServer->hostName != serverView->hostControl->Text())
		mailServer->certificate = "";
	mailServer->hostName = serverView->hostControl->Text();
	mailServer->userName = serverView->userControl->Text();
	mailServer->password = serverView->passControl->actualText();
	mailServer->interval = serverView->freqSlider->Value();
	mailServer->soundPath = serverView->soundControl->Text();
	mailServer->commandLine = serverView->commandControl->Text();
	mailServer->protocol = protocol;
	mailServer->signIn = serverView->signIn();
	mailServer->tokenCommand = serverView->tokenCommandControl->Text();
	mailServer->oauthIssuer = oauthIssuer;
	mailServer->oauthClient = oauthClient;
	mailServer->oauthScopes = oauthScopes;
	// Another mailbox's counts and identifiers (another server, user name or
	// protocol) are not this one's.
	if (mailServer->keyChanged())
		mailServer->startAfresh(&cached);
	mailServer->locker.Unlock();
}

void
pelkServerWindow::clearView()
{
	serverView->setSecurity("tls");
	serverView->previewBox->SetValue(B_CONTROL_ON);
	serverView->hostControl->SetText("");
	serverView->userControl->SetText("");
	serverView->passControl->SetText("");
	serverView->soundControl->SetText("");
	serverView->commandControl->SetText("");
	serverView->tokenCommandControl->SetText("");
	serverView->setSignIn("password");
	oauthIssuer = oauthClient = oauthScopes = "";
	serverView->freqSlider->SetValue(1);
	serverView->pop3Button->SetValue(1);
	serverView->imapButton->SetValue(0);
}
