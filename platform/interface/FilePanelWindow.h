// The window of a BFilePanel: the folder's path, its entries
// (FilePanelList), and the Cancel and Open buttons. The layer's own class.
#ifndef _FILE_PANEL_WINDOW_H
#define _FILE_PANEL_WINDOW_H

#include <Messenger.h>
#include <Window.h>

#include <string>

class BButton;
class BMessage;
class BRefFilter;
class BStringView;
class FilePanelList;

class FilePanelWindow : public BWindow {
public:
	enum {
		kOpen = 'FPop',
		kCancel = 'FPcn',
		kEntryInvoked = 'FPiv',
		kSelectionChanged = 'FPsc',
	};

	FilePanelWindow(BMessenger target, const BMessage* message, const char* directory,
		uint32 flavors, bool multiple, BRefFilter* filter, bool hideWhenDone);
	~FilePanelWindow() override;

	void MessageReceived(BMessage* message) override;
	// The close box hides the panel; the application quitting closes it.
	bool QuitRequested() override;

	void SetTarget(BMessenger target) { fTarget = target; }
	void SetMessage(const BMessage* message);
	void SetDirectory(const char* path);
	const char* Directory() const { return fDirectory.c_str(); }
	void SetRefFilter(BRefFilter* filter);
	void SetHideWhenDone(bool hideWhenDone) { fHideWhenDone = hideWhenDone; }
	FilePanelList* List() const { return fList; }

private:
	void OpenSelection();
	void EnterFolder(int32 index);
	void Deliver(const BMessage& refs);
	void Done();
	void UpdateOpenButton();

	BMessenger fTarget;
	BMessage* fMessage = NULL;
	std::string fDirectory;
	uint32 fFlavors;
	bool fHideWhenDone;
	FilePanelList* fList;
	BStringView* fPathView;
	BButton* fOpenButton;
};

#endif
