// The window of a BFilePanel: a field with the folder's path, its entries
// (FilePanelList), a line that says why a folder or path cannot be opened,
// and the Cancel and Open buttons. Enter in the path field goes to the
// path typed or pasted there: absolute, "~/" for the home folder, or
// relative to the folder shown; a folder is shown, a file is chosen as
// Open chooses it from the list. The layer's own class.
#ifndef _FILE_PANEL_WINDOW_H
#define _FILE_PANEL_WINDOW_H

#include <Messenger.h>
#include <Window.h>

#include <string>

class BButton;
class BMessage;
class BRefFilter;
class BStringView;
class BTextControl;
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

	// Enter in the path field goes to its path, not to the Open button.
	void DispatchMessage(BMessage* message, BHandler* handler) override;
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

	// $HOME, or "/" when it is not an absolute path.
	static std::string HomeFolder();

private:
	std::string TypedPath() const;
	void GoToTypedPath();
	void OpenSelection();
	void EnterFolder(int32 index);
	void Deliver(const BMessage& refs);
	void Done();
	void UpdateOpenButton();
	void Say(const std::string& text);

	BMessenger fTarget;
	BMessage* fMessage = NULL;
	// The folder shown; "/" until one could be read, so that a relative
	// path always has a start.
	std::string fDirectory = "/";
	uint32 fFlavors;
	bool fHideWhenDone;
	BTextControl* fPathField;
	FilePanelList* fList;
	BStringView* fMessageLine;
	BButton* fOpenButton;
};

#endif
