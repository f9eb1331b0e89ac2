#include "pelkServerWindow.h"

#include "PassControl.h"
#include "folderList.h"
#include "identifierCache.h"
#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkSignInWindow.h"

#include <Alert.h>
#include <CheckBox.h>
#include <FilePanel.h>
#include <LayerServerAddress.h>
#include <LayerSoundTheme.h>
#include <MenuField.h>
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
	// Only a new mailbox can come from an online account. The service
	// answers at once or not at all (no bus, no service): a short wait.
	if (mailServer == NULL && LayerOnlineAccounts::List(&fAccounts) == B_OK && !fAccounts.empty())
		ResizeBy(0, pelkServerView::kAccountHeight);
	serverView = new pelkServerView(Bounds(), "pelkServerView", fAccounts);
	AddChild(serverView);
	if (mailServer != NULL) {
		// The record stays alive while the form is open, even when its row
		// is removed meanwhile.
		mailServer->Retain();
		holdsServer = true;
		showServer();
	} else {
		// A new mailbox is not silent: it starts with the desktop's
		// new-mail sound, which the user may clear.
		serverView->soundControl->SetText(layer_theme_sound("message-new-email").String());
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
	serverView->nameControl->SetText(mailServer->name.String());
	serverView->previewBox->SetValue(mailServer->preview ? B_CONTROL_ON : B_CONTROL_OFF);
	serverView->foldersControl->SetText(folderList::joined(mailServer->folders).String());
	serverView->keepNewBox->SetValue(mailServer->keepNew ? B_CONTROL_ON : B_CONTROL_OFF);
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
	bool fromAccount = !mailServer->account.IsEmpty();
	mailServer->locker.Unlock();
	serverView->pop3Button->SetValue(imap ? 0 : 1);
	serverView->imapButton->SetValue(imap ? 1 : 0);
	serverView->updateFoldersField();
	enableOwnSignIn(!fromAccount);
}

void
pelkServerWindow::chooseAccount(int32 index)
{
	bool chosen = index >= 0 && index < (int32)fAccounts.size();
	fAccountId = chosen ? fAccounts[index].id : BString();
	enableOwnSignIn(!chosen);
	if (!chosen)
		return;
	const LayerOnlineAccount& account = fAccounts[index];
	serverView->hostControl->SetText(account.imapHost.String());
	serverView->userControl->SetText(account.imapUserName.String());
	serverView->passControl->SetText("");
	serverView->setSecurity(account.imapUseSsl ? "tls" : account.imapUseTls ? "starttls" : "none");
	serverView->pop3Button->SetValue(0);
	serverView->imapButton->SetValue(1);
	serverView->updateFoldersField();
}

void
pelkServerWindow::enableOwnSignIn(bool enabled)
{
	// The account signs in its own way: its mailbox keeps "Password".
	if (!enabled)
		serverView->setSignIn("password");
	serverView->signInField->SetEnabled(enabled);
	serverView->updateSignInFields();
	serverView->pop3Button->SetEnabled(enabled);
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
		case 'Acct': {
			// The menu's first item is "None".
			int32 item = 0;
			message->FindInt32("index", &item);
			chooseAccount(item - 1);
			break;
		}
		case 'SgIn': serverView->updateSignInFields(); break;
		case 'POP3':
		case 'IMAP': serverView->updateFoldersField(); break;
		case 'SgBt': openSignIn(); break;
		case 'SgOk':
			oauthIssuer = message->FindString("issuer");
			oauthClient = message->FindString("client");
			oauthScopes = message->FindString("scopes");
			break;
		default: BWindow::MessageReceived(message); break;
	}
}

// Escape is "Cancel", wherever the focus is.
void
pelkServerWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN && message->FindInt8("byte") == B_ESCAPE) {
		PostMessage('Cncl');
		return;
	}
	BWindow::DispatchMessage(message, handler);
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
	identifierList cached, cachedUnseen;
	if (key != mailServer->cacheName())
		identifierCache::read(key, &cached, &cachedUnseen);
	mailServer->locker.Lock();
	mailServer->security = serverView->security();
	mailServer->preview = serverView->previewBox->Value() == B_CONTROL_ON;
	mailServer->folders = folderList::split(serverView->foldersControl->Text());
	mailServer->keepNew = serverView->keepNewBox->Value() == B_CONTROL_ON;
	// A pinned certificate is trusted for its own server only.
	if (mailServer->hostName != serverView->hostControl->Text())
		mailServer->certificate = "";
	mailServer->name = serverView->nameControl->Text();
	mailServer->hostName = serverView->hostControl->Text();
	mailServer->userName = serverView->userControl->Text();
	mailServer->password = serverView->passControl->actualText();
	mailServer->interval = serverView->freqSlider->Value();
	mailServer->soundPath = serverView->soundControl->Text();
	mailServer->commandLine = serverView->commandControl->Text();
	mailServer->protocol = protocol;
	if (serverView->accountField != NULL)
		mailServer->account = fAccountId;
	mailServer->signIn = serverView->signIn();
	mailServer->tokenCommand = serverView->tokenCommandControl->Text();
	mailServer->oauthIssuer = oauthIssuer;
	mailServer->oauthClient = oauthClient;
	mailServer->oauthScopes = oauthScopes;
	// Another mailbox's counts and identifiers (another server, user name or
	// protocol) are not this one's.
	if (mailServer->keyChanged())
		mailServer->startAfresh(&cached, &cachedUnseen);
	mailServer->locker.Unlock();
	mailServer->forgetTrustAnswer();
}

void
pelkServerWindow::clearView()
{
	serverView->setSecurity("tls");
	serverView->nameControl->SetText("");
	serverView->previewBox->SetValue(B_CONTROL_ON);
	serverView->foldersControl->SetText("");
	serverView->keepNewBox->SetValue(B_CONTROL_ON);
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
	serverView->updateFoldersField();
}
