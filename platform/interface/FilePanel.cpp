/*
 * Keeps the panel's settings and makes the window that shows them only when it is first needed.
 * Each setter stores its value here, for a window made later, and also hands it to the window if
 * one exists. The window runs in its own thread and may be closed at any time, so access to it
 * goes through LockedWindow, and the caller unlocks it afterwards.
 */
#include <FilePanel.h>

#include <Entry.h>
#include <FilePanelWindow.h>
#include <Message.h>

BFilePanel::BFilePanel(file_panel_mode, BMessenger* target, const entry_ref* startDirectory,
	uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter, bool,
	bool hideWhenDone)
	: fTarget(target != NULL ? *target : BMessenger()),
	  fMessage(message != NULL ? new BMessage(*message) : NULL),
	  fDirectory(startDirectory != NULL && startDirectory->path() != NULL
			  ? BString(startDirectory->path())
			  : BString(FilePanelWindow::HomeFolder().c_str())),
	  fFlavors(nodeFlavors != 0 ? nodeFlavors : (uint32)B_FILE_NODE),
	  fMultiple(allowMultipleSelection),
	  fFilter(filter),
	  fHideWhenDone(hideWhenDone)
{
}

BFilePanel::~BFilePanel()
{
	// Quit is called with the window locked and takes the lock with it, so no Unlock follows.
	if (FilePanelWindow* window = LockedWindow())
		window->Quit();
	delete fMessage;
}

FilePanelWindow*
BFilePanel::LockedWindow() const
{
	// fWindow may point to a window that is already gone, so the lock is taken through the
	// messenger, which fails in that case. A non-NULL result is locked, and the caller must
	// release it.
	return fWindow != NULL && fWindowMessenger.LockTarget() ? fWindow : NULL;
}

BWindow*
BFilePanel::Window()
{
	if (FilePanelWindow* window = LockedWindow()) {
		window->Unlock();
		return window;
	}
	// The first use, or the application closed the old window.
	fWindow = new FilePanelWindow(fTarget, fMessage, fDirectory.String(), fFlavors, fMultiple,
		fFilter, fHideWhenDone);
	fWindowMessenger = BMessenger(fWindow, fWindow);
	return fWindow;
}

void
BFilePanel::Show()
{
	BWindow* window = Window();
	if (window->Lock()) {
		// Show and Hide calls on a window are counted, so a second Show without a Hide between
		// them would upset the balance.
		if (window->IsHidden())
			window->Show();
		window->Unlock();
	}
}

void
BFilePanel::Hide()
{
	if (FilePanelWindow* window = LockedWindow()) {
		if (!window->IsHidden())
			window->Hide();
		window->Unlock();
	}
}

bool
BFilePanel::IsShowing() const
{
	FilePanelWindow* window = LockedWindow();
	if (window == NULL)
		return false;
	bool showing = !window->IsHidden();
	window->Unlock();
	return showing;
}

void
BFilePanel::SetTarget(BMessenger target)
{
	fTarget = target;
	if (FilePanelWindow* window = LockedWindow()) {
		window->SetTarget(target);
		window->Unlock();
	}
}

void
BFilePanel::SetMessage(BMessage* message)
{
	delete fMessage;
	fMessage = message != NULL ? new BMessage(*message) : NULL;
	if (FilePanelWindow* window = LockedWindow()) {
		window->SetMessage(fMessage);
		window->Unlock();
	}
}

void
BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
	if (directory != NULL && directory->path() != NULL)
		SetPanelDirectory(directory->path());
}

void
BFilePanel::SetPanelDirectory(const char* directory)
{
	// A path that is not absolute is ignored and the folder stays as it was.
	if (directory == NULL || *directory != '/')
		return;
	fDirectory = directory;
	if (FilePanelWindow* window = LockedWindow()) {
		window->SetDirectory(directory);
		window->Unlock();
	}
}

void
BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
	// The user may have moved to another folder in the window, so its folder goes before
	// fDirectory. That field does not follow such moves: a window made anew starts in the folder
	// last set here.
	if (FilePanelWindow* window = LockedWindow()) {
		directory->set_path(window->Directory());
		window->Unlock();
		return;
	}
	directory->set_path(fDirectory.String());
}

void
BFilePanel::SetRefFilter(BRefFilter* filter)
{
	fFilter = filter;
	if (FilePanelWindow* window = LockedWindow()) {
		window->SetRefFilter(filter);
		window->Unlock();
	}
}

void
BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
	fHideWhenDone = hideWhenDone;
	if (FilePanelWindow* window = LockedWindow()) {
		window->SetHideWhenDone(hideWhenDone);
		window->Unlock();
	}
}

void
BFilePanel::Refresh()
{
	if (FilePanelWindow* window = LockedWindow()) {
		// Setting the folder already shown makes the window read it again.
		window->SetDirectory(window->Directory());
		window->Unlock();
	}
}
