#include "pelkWindow.h"

#include "identifierCache.h"
#include "pelkApp.h"
#include "pelkMailServer.h"
#include "pelkServerWindow.h"
#include "pelkTopView.h"

#include <Alert.h>
#include <Application.h>
#include <LayerDesktopNotifier.h>
#include <LayerSystemEvents.h>
#include <ColumnListView.h>
#include <Messenger.h>
#include <StringView.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct LinkPage {
	uint32 code;
	const char* url;
};

// The maker's home page, the author's page of software for the platform,
// the "Bugger" page of a site about the platform, a news site about it and
// the site of the platform's maker. Those sites are gone; their pages live
// on in the web archive.
const LinkPage kLinkPages[] = {
	{'QRVw', "https://web.archive.org/web/2000/http://www.quarvel.com/"},
	{'Lumo', "https://web.archive.org/web/2000/http://www.quarvel.com/lumo/"},
	{'Bggr', "https://web.archive.org/web/2000/http://www.bebits.com/"},
	{'BeNw', "https://web.archive.org/web/2000/http://www.benews.com/"},
	{'BeWb', "https://web.archive.org/web/2000/http://www.be.com/"},
};

const char*
linkPage(uint32 code)
{
	for (const LinkPage& page : kLinkPages) {
		if (page.code == code)
			return page.url;
	}
	return NULL;
}

const BRect kEditorFrame(200, 200, 400, 725);

}  // namespace

pelkWindow::pelkWindow(BRect frame, const char* title)
	: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_H_RESIZABLE | B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE),
	  messenger(NULL),
	  editWindow(NULL),
	  topView(NULL),
	  editorOpen(false)
{
	float width = Bounds().Width();
	SetSizeLimits(width, width, 150, 700);
	topView = new pelkTopView(Bounds(), "mainView");
	AddChild(topView);
	editorOpen = false;
	editWindow = NULL;
	messenger = new BMessenger(this);
	SetPulseRate(60000000);
	// The rows need not wait for the first pulse, a minute away.
	PostMessage('ChSt');
}

// The list never owns its rows: the window gives up the list's use of each.
pelkWindow::~pelkWindow()
{
	ColumnListView* list = topView->serverList;
	while (list->CountItems() > 0)
		static_cast<pelkMailServer*>(list->RemoveItem(list->CountItems() - 1))->Release();
	delete messenger;
}

void
pelkWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case 'AdSv': addServer(); break;
		case 'ChSt': checkEveryMailbox(); break;
		case 'EdSv': editServer(); break;
		case 'RmSv': askToRemove(); break;
		case 'RmAn': removeAnswered(message); break;
		case 'AddD': addToList(message); break;
		case 'EdtD': editListDone(message); break;
		case 'Cmnd': commandFunc(message); break;
		case 'StMg': updateStatus(message); break;
		case 'SlSv': selectionMoved(); break;
		case 'NtOp': openFromNotification(message); break;
		case 'FlMn': fileMenuMessage(message); break;
		case LayerSystemEvents::kMessage: systemEvent(message); break;
		case 'QRVw':
		case 'Lumo':
		case 'Bggr':
		case 'BeNw':
		case 'BeWb': linkFunc(linkPage(message->what)); break;
		default: be_app->PostMessage(message); break;
	}
}

// The window closes at once; the application saves afterwards, in its own
// thread. So that the save never reads a window that is gone, the window
// leaves its rows, as they stand now, to the application.
bool
pelkWindow::QuitRequested()
{
	BList rows;
	for (int32 i = 0; i < topView->serverList->CountItems(); i++) {
		rows.AddItem(topView->serverList->ItemAt(i));
		static_cast<pelkMailServer*>(topView->serverList->ItemAt(i))->hangUp();
	}
	static_cast<pelkApp*>(be_app)->keepServers(rows);
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void
pelkWindow::addServer()
{
	if (editorOpen)
		return;
	editWindow = new pelkServerWindow(kEditorFrame, "Add Server", messenger, NULL);
	editorMessenger = BMessenger(editWindow);
	editWindow->Show();
	editorOpen = true;
}

void
pelkWindow::editServer()
{
	if (editorOpen)
		return;
	pelkMailServer* server = static_cast<pelkMailServer*>(
		topView->serverList->ItemAt(topView->serverList->CurrentSelection()));
	if (server == NULL)
		return;
	topView->paused = true;
	editWindow = new pelkServerWindow(kEditorFrame, "Edit Server", messenger, server);
	editorMessenger = BMessenger(editWindow);
	editWindow->Show();
	editorOpen = true;
}

// A removed mailbox loses its record of seen messages: added again, it
// would announce all its mail as new. So Remove asks first; "Cancel" is
// the default, Escape cancels too. The alert keeps the record alive until
// it is answered.
void
pelkWindow::askToRemove()
{
	pelkMailServer* server = selectedServer();
	if (server == NULL)
		return;
	server->locker.Lock();
	BString question("Remove the mailbox ");
	if (!server->name.IsEmpty())
		question << server->name << " (" << server->userName << "@" << server->hostName << ")?";
	else
		question << server->userName << "@" << server->hostName << "?";
	server->locker.Unlock();
	server->Retain();
	BMessage* answer = new BMessage('RmAn');
	answer->AddPointer("server", server);
	BAlert* alert = new BAlert("Pelk: remove mailbox", question.String(), "Remove", "Cancel", NULL,
		B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	alert->Go(new BInvoker(answer, this));
}

void
pelkWindow::removeAnswered(BMessage* message)
{
	pelkMailServer* server = NULL;
	message->FindPointer("server", (void**)&server);
	if (server == NULL)
		return;
	int32 row = topView->serverList->IndexOf(server);
	if (message->FindInt32("which") == 0 && row >= 0)
		removeFromList(row);
	server->Release();
}

void
pelkWindow::removeFromList(int32 row)
{
	pelkMailServer* server = static_cast<pelkMailServer*>(topView->serverList->RemoveItem(row));
	// The record goes when its last user lets go: a running check or an
	// open editor keeps it alive until it is done.
	if (server == NULL)
		return;
	server->hangUp();
	server->leaveList();
	forgetCacheIfUnused(server->cacheName());
	server->Release();
	saveNow();
}

void
pelkWindow::addToList(BMessage* message)
{
	pelkMailServer* server = NULL;
	if (message->FindPointer("server", (void**)&server) == B_OK && server != NULL) {
		server->updateColumns();
		topView->serverList->AddItem(server);
		saveNow();
		server->checkNow();
	}
	editorOpen = false;
}

void
pelkWindow::editListDone(BMessage* message)
{
	topView->paused = false;
	// An edited record comes with the editor's use of it, given up here.
	pelkMailServer* server = NULL;
	if (message->FindPointer("server", (void**)&server) == B_OK && server != NULL) {
		server->updateColumns();
		topView->serverList->InvalidateItem(topView->serverList->IndexOf(server));
		forgetCacheIfUnused(server->takeLeftCacheName());
		if (topView->serverList->IsItemSelected(topView->serverList->IndexOf(server)))
			showSelectedResult();
		saveNow();
		// At once, and a check under way (one waiting in IDLE too) runs
		// again with the new settings.
		server->checkNow();
		server->Release();
	}
	editorOpen = false;
}

void
pelkWindow::checkEveryMailbox()
{
	ColumnListView* list = topView->serverList;
	for (int32 i = 0; i < list->CountItems(); i++)
		static_cast<pelkMailServer*>(list->ItemAt(i))->checkNow();
}

// A change of the list is saved at once, so a crash or a power loss keeps
// it too. The application saves, in its own thread: the keyring may be
// slow.
void
pelkWindow::saveNow()
{
	be_app->PostMessage('SvSr');
}

void
pelkWindow::commandFunc(BMessage* message)
{
	printf("\\ commandFunc() \n");
	fflush(stdout);
	ColumnListView* list = NULL;
	if (message->FindPointer("source", (void**)&list) != B_OK || list != topView->serverList)
		return;
	pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(list->CurrentSelection()));
	if (server != NULL) {
		lookedAt(server);
		server->runCommand();
	}
}

// The selection has moved onto a row (or off every row): the user looks at
// that mailbox.
void
pelkWindow::selectionMoved()
{
	if (pelkMailServer* server = selectedServer())
		lookedAt(server);
	showSelectedResult();
}

void
pelkWindow::lookedAt(pelkMailServer* server)
{
	if (server->markSeen())
		topView->serverList->InvalidateItem(topView->serverList->IndexOf(server));
}

// The rows are redrawn at once: a check that posts its status has just
// changed its row's cells or its failure mark. "Waiting..." ends a check;
// while a row is selected, its last result says more.
void
pelkWindow::updateStatus(BMessage* message)
{
	const char* status = message->FindString("pelk:status");
	topView->serverList->Invalidate();
	if (status != NULL && strcmp(status, "Waiting...") == 0 && selectedServer() != NULL) {
		showSelectedResult();
		return;
	}
	showStatus(status != NULL ? status : "");
}

// The selected row's last result, or "Waiting..." when no row is selected
// or the selected one has not been checked yet.
void
pelkWindow::showSelectedResult()
{
	pelkMailServer* server = selectedServer();
	BString result = server != NULL ? server->lastResult() : BString();
	showStatus(result.Length() > 0 ? result.String() : "Waiting...");
}

// The status line is narrow: its tooltip shows the whole text.
void
pelkWindow::showStatus(const char* text)
{
	topView->statusView->SetText(text);
	topView->statusView->SetToolTip(text);
}

// "Open" in a mailbox's notification: its command line, as a double-click
// on its row runs it, with the service's activation token when one came.
// The row may have gone since.
void
pelkWindow::openFromNotification(BMessage* message)
{
	int32 tag = message->FindInt32("pelk:mailbox");
	ColumnListView* list = topView->serverList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(i));
		if (server->notificationTag == (uint32)tag) {
			const char* token = NULL;
			message->FindString(LayerDesktopNotifier::kActivationTokenField, &token);
			lookedAt(server);
			server->runCommand(token);
			return;
		}
	}
}

pelkMailServer*
pelkWindow::selectedServer()
{
	ColumnListView* list = topView->serverList;
	return static_cast<pelkMailServer*>(list->ItemAt(list->CurrentSelection()));
}

// A mailbox's cached identifiers go with the last row of its key.
void
pelkWindow::forgetCacheIfUnused(const BString& cacheName)
{
	if (cacheName.Length() == 0)
		return;
	ColumnListView* list = topView->serverList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (static_cast<pelkMailServer*>(list->ItemAt(i))->cacheName() == cacheName)
			return;
	}
	identifierCache::remove(cacheName);
}

// A sleep or a lost network leaves every connection kept for IDLE dead
// without a word from the server: each mailbox is checked again at once.
void
pelkWindow::systemEvent(BMessage* message)
{
	int32 event = message->FindInt32("event");
	mailboxChecker::setNetworkAvailable(event != LayerSystemEvents::kNetworkGone);
	if (event == LayerSystemEvents::kNetworkGone)
		return;
	ColumnListView* list = topView->serverList;
	for (int32 i = 0; i < list->CountItems(); i++)
		static_cast<pelkMailServer*>(list->ItemAt(i))->checkNow();
}

void
pelkWindow::fileMenuMessage(BMessage* message)
{
	switch (message->FindInt32("index")) {
		case 0: topView->Pulse(); break;
		case 1: be_app->PostMessage(B_QUIT_REQUESTED); break;
	}
}

void
pelkWindow::linkFunc(const char* url)
{
	BString command("NetPositive ");
	command << url << " &";
	system(command.String());
}
