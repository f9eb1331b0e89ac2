// BFilePanel: the panel in which the user picks files. It is a window of
// the layer (Window()) listing one folder: folders first, ".." to go up,
// symbolic links shown by their own names and followed. A double click
// enters a folder or opens a file; a path typed or pasted into the field
// at the top goes there (FilePanelWindow). Open sends the target (be_app
// when none was given) B_REFS_RECEIVED — or the panel's own message — with
// "refs", one entry_ref per chosen entry, each as named (a link stays the
// link: the receiver resolves it). Cancel and the close box send nothing.
// The panel hides itself when done unless told otherwise. It starts in
// $HOME.
#ifndef _FILE_PANEL_H
#define _FILE_PANEL_H

#include <Messenger.h>
#include <RefFilter.h>
#include <String.h>
#include <SupportDefs.h>

class BMessage;
class BWindow;
class FilePanelWindow;
struct entry_ref;

enum file_panel_mode {
	B_OPEN_PANEL,
};

// Node flavours that Open may choose; 0 means files (and links to them).
enum {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
};

class BFilePanel {
public:
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = NULL,
		const entry_ref* startDirectory = NULL, uint32 nodeFlavors = 0,
		bool allowMultipleSelection = true, BMessage* message = NULL, BRefFilter* filter = NULL,
		bool modal = false, bool hideWhenDone = true);
	virtual ~BFilePanel();

	// Callable from any thread.
	void Show();
	void Hide();
	bool IsShowing() const;

	void SetTarget(BMessenger target);
	BMessenger Messenger() const { return fTarget; }
	// The panel copies the message; NULL means B_REFS_RECEIVED.
	void SetMessage(BMessage* message);
	void SetPanelDirectory(const entry_ref* directory);
	void SetPanelDirectory(const char* directory);
	void GetPanelDirectory(entry_ref* directory) const;
	void SetRefFilter(BRefFilter* filter);
	BRefFilter* RefFilter() const { return fFilter; }
	void SetHideWhenDone(bool hideWhenDone);
	bool HidesWhenDone() const { return fHideWhenDone; }
	file_panel_mode PanelMode() const { return B_OPEN_PANEL; }
	// Reads the folder again.
	void Refresh();

	// The panel's window, made on first use; the panel owns it. Lock it
	// before touching it.
	BWindow* Window();

	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;

private:
	FilePanelWindow* LockedWindow() const;

	FilePanelWindow* fWindow = NULL;
	BMessenger fWindowMessenger;
	BMessenger fTarget;
	BMessage* fMessage;
	BString fDirectory;
	uint32 fFlavors;
	bool fMultiple;
	BRefFilter* fFilter;
	bool fHideWhenDone;
};

#endif
