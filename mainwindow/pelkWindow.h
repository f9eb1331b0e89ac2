// pelkWindow: the main window. Every command of the program arrives here
// and is dispatched by its code to one small handler; unknown codes go on
// to the application.
#ifndef PELK_WINDOW_H
#define PELK_WINDOW_H

#include <Messenger.h>
#include <String.h>
#include <Window.h>

class pelkMailServer;
class pelkServerWindow;
class pelkTopView;

class pelkWindow : public BWindow {
public:
	pelkWindow(BRect frame, const char* title);
	~pelkWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	void addServer();
	void editServer();
	void askToRemove();
	void removeAnswered(BMessage* message);
	void removeFromList(int32 row);
	void addToList(BMessage* message);
	void editListDone(BMessage* message);
	void commandFunc(BMessage* message);
	void updateStatus(BMessage* message);
	void fileMenuMessage(BMessage* message);
	void linkFunc(const char* url);
	void showSelectedResult();
	void showStatus(const char* text);
	void openFromNotification(BMessage* message);
	void selectionMoved();
	// With the mailbox's "Keep mail new until seen": its new mail is seen.
	void lookedAt(pelkMailServer* server);
	void saveNow();
	void checkEveryMailbox();
	// Resume from sleep and the network's going and return.
	void systemEvent(BMessage* message);

	BMessenger* messenger;
	pelkServerWindow* editWindow;
	pelkTopView* topView;
	bool editorOpen;
	// The open editor as a target that fails safely once it has closed.
	BMessenger editorMessenger;

private:
	pelkMailServer* selectedServer();
	void forgetCacheIfUnused(const BString& cacheName);
};

#endif
