/*
 * Builds the window of a file panel and turns what the user picks or types into a message of entry
 * refs for a target. Button, list and path-field events funnel into two ends: SetDirectory, which
 * moves the panel to another folder, or Deliver, which sends the refs. The list does the reading
 * of folders, and fDirectory changes only after such a read has succeeded, so the relative paths
 * and refs built from it match the rows shown. Hiding leaves the window alive, so it can be shown
 * again with its folder and message intact.
 */
#include <FilePanelWindow.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanel.h>
#include <FilePanelList.h>
#include <Message.h>
#include <OS.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const BRect kFrame(120, 120, 539, 439);
const float kMargin = 8;
const float kButtonWidth = 75;
const float kButtonHeight = 24;

}  // namespace

FilePanelWindow::FilePanelWindow(BMessenger target, const BMessage* message, const char* directory,
	uint32 flavors, bool multiple, BRefFilter* filter, bool hideWhenDone)
	: BWindow(kFrame, "Open", B_TITLED_WINDOW, B_NOT_ZOOMABLE),
	  fTarget(target),
	  fFlavors(flavors),
	  fHideWhenDone(hideWhenDone)
{
	SetMessage(message);
	SetSizeLimits(300, 32768, 200, 32768);

	BRect bounds = Bounds();
	BView* top = new BView(bounds, "FilePanelBackground", B_FOLLOW_ALL, B_WILL_DRAW);
	top->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(top);

	// The field takes the font's height; the list starts below it. Tab
	// goes from the field to the list and on to the buttons.
	fPathField = new BTextControl(BRect(kMargin, kMargin, bounds.right - kMargin, kMargin),
		"FilePanelPath", NULL, "", NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	top->AddChild(fPathField);

	// The layout works upwards from the bottom edge: with a height of 319 the buttons start at 319
	// - 8 - 24 = 287 and the list ends at 279.
	float buttonTop = bounds.bottom - kMargin - kButtonHeight;
	fList = new FilePanelList(BRect(kMargin, fPathField->Frame().bottom + kMargin,
								  bounds.right - kMargin, buttonTop - kMargin),
		multiple, filter, new BMessage(kEntryInvoked), new BMessage(kSelectionChanged));
	top->AddChild(fList);

	BRect openFrame(bounds.right - kMargin - kButtonWidth, buttonTop, bounds.right - kMargin,
		buttonTop + kButtonHeight);
	fOpenButton = new BButton(openFrame, "FilePanelOpen", "Open", new BMessage(kOpen),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	BRect cancelFrame = openFrame.OffsetByCopy(-(kButtonWidth + kMargin + 2), 0);
	BButton* cancel = new BButton(cancelFrame, "FilePanelCancel", "Cancel", new BMessage(kCancel),
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	top->AddChild(cancel);
	top->AddChild(fOpenButton);
	fOpenButton->MakeDefault(true);

	// Left of the buttons, as tall as they are.
	fMessageLine = new BStringView(
		BRect(kMargin, buttonTop, cancelFrame.left - kMargin, buttonTop + kButtonHeight),
		"FilePanelMessage", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	fMessageLine->SetViewColor(top->ViewColor());
	top->AddChild(fMessageLine);

	// Must come after every child exists: it fills the list, the field and the message line and
	// sets the Open button's state.
	SetDirectory(directory);
	fList->MakeFocus(true);
}

FilePanelWindow::~FilePanelWindow()
{
	delete fMessage;
}

void
FilePanelWindow::SetMessage(const BMessage* message)
{
	// The window owns its copy. On the first call, from the constructor, fMessage is still NULL
	// and the delete does nothing.
	delete fMessage;
	fMessage = message != NULL ? new BMessage(*message) : NULL;
}

void
FilePanelWindow::SetRefFilter(BRefFilter* filter)
{
	fList->SetRefFilter(filter);
	// Reading the same folder again applies the new filter to the rows.
	fList->Read(fDirectory.c_str());
}

std::string
FilePanelWindow::HomeFolder()
{
	const char* home = getenv("HOME");
	return home != NULL && *home == '/' ? home : "/";
}

void
FilePanelWindow::SetDirectory(const char* path)
{
	// Normalizing is purely textual: "/a/b/../c/" becomes "/a/c/", then "/a/c". The final slash
	// has to go because parent_path in EnterFolder would otherwise only strip that slash; the root
	// keeps its own.
	std::string folder = std::filesystem::path(path).lexically_normal().string();
	if (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	status_t status = fList->Read(folder.c_str());
	if (status != B_OK) {
		// Stay where we were and say why.
		Say("Cannot open " + folder + ": " + strstatus(status));
		return;
	}
	fDirectory = folder;
	Say("");
	// The end of a long path names the folder: the field shows it.
	fPathField->SetText(fDirectory.c_str());
	fPathField->TextView()->ScrollToOffset(fPathField->TextView()->TextLength());
	UpdateOpenButton();
}

// Cut to the line's width, the text shows whole in its tooltip.
void
FilePanelWindow::Say(const std::string& text)
{
	fMessageLine->SetText(text.c_str());
	bool cut = fMessageLine->StringWidth(text.c_str()) > fMessageLine->Bounds().Width();
	fMessageLine->SetToolTip(cut ? text.c_str() : NULL);
}

void
FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	int8 byte;
	// Keys arrive at the control's inner text view, so that is the handler to compare. Returning
	// here keeps the base class from handling Enter as well.
	if (message->what == B_KEY_DOWN && handler == fPathField->TextView()
		&& message->FindInt8("byte", &byte) == B_OK && byte == B_ENTER) {
		GoToTypedPath();
		return;
	}
	BWindow::DispatchMessage(message, handler);
}

// The path as typed, "~" the home folder, a relative one from the folder
// shown. Spaces around it are dropped: a pasted line break becomes one.
std::string
FilePanelWindow::TypedPath() const
{
	std::string text = fPathField->Text();
	size_t first = text.find_first_not_of(" \t");
	text = first == std::string::npos
		? ""
		: text.substr(first, text.find_last_not_of(" \t") - first + 1);
	std::filesystem::path path(text);
	// With a home of "/home/u", "~/docs" gives "/home/u/docs", while "~docs" counts as a relative
	// name. Empty text resolves to the folder shown.
	if (text == "~" || text.rfind("~/", 0) == 0)
		path = HomeFolder() + text.substr(1);
	else if (path.is_relative())
		path = std::filesystem::path(fDirectory) / path;
	return path.lexically_normal().string();
}

// A folder is shown, with the field ready for the next path; a file is
// chosen as Open chooses it in the list.
void
FilePanelWindow::GoToTypedPath()
{
	std::string path = TypedPath();
	struct stat status;
	// stat follows symbolic links, so a link to a folder is entered like a folder.
	if (stat(path.c_str(), &status) != 0) {
		Say("Cannot open " + path + ": " + strstatus(status_for_errno(errno)));
		return;
	}
	if (S_ISDIR(status.st_mode)) {
		SetDirectory(path.c_str());
		// If the folder could not be read, the field still holds the typed text, now selected for
		// correction.
		fPathField->TextView()->SelectAll();
		return;
	}
	if (!fList->Lists(path.c_str(), &status)) {
		Say(path + " is not one of the files offered here");
		return;
	}
	BMessage refs(B_REFS_RECEIVED);
	entry_ref ref(path.c_str());
	refs.AddRef("refs", &ref);
	Say("");
	Deliver(refs);
}

void
FilePanelWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kOpen: OpenSelection(); break;
		case kCancel: Hide(); break;
		case kEntryInvoked: {
			// Invoking a folder row enters it even when folders may be chosen; the Open button
			// would deliver it instead.
			int32 index = fList->CurrentSelection();
			if (index >= 0 && fList->IsFolder(index))
				EnterFolder(index);
			else
				OpenSelection();
			break;
		}
		case kSelectionChanged: UpdateOpenButton(); break;
		default: BWindow::MessageReceived(message); break;
	}
}

bool
FilePanelWindow::QuitRequested()
{
	// The window's own thread asks when the close box is used; a request from another thread is
	// allowed to close it.
	if (find_thread(NULL) == Thread()) {
		Hide();
		return false;
	}
	return true;
}

void
FilePanelWindow::EnterFolder(int32 index)
{
	std::filesystem::path folder(fDirectory);
	if (strcmp(fList->EntryName(index), "..") == 0)
		folder = folder.parent_path();
	else
		folder /= fList->EntryName(index);
	SetDirectory(folder.string().c_str());
}

void
FilePanelWindow::OpenSelection()
{
	BMessage refs(B_REFS_RECEIVED);
	int32 folderIndex = -1;
	for (int32 index = 0; index < fList->CountEntries(); index++) {
		if (!fList->IsSelected(index))
			continue;
		bool folder = fList->IsFolder(index);
		// Folders that may not be chosen are only remembered. With "src" and "a.txt" selected,
		// just "a.txt" is delivered; with folders alone, the last one selected is entered.
		if (folder && !(fFlavors & B_DIRECTORY_NODE)) {
			folderIndex = index;
			continue;
		}
		// The parent row is never delivered, even where folders may be chosen.
		if (strcmp(fList->EntryName(index), "..") == 0)
			continue;
		std::string path = (std::filesystem::path(fDirectory) / fList->EntryName(index)).string();
		entry_ref ref(path.c_str());
		refs.AddRef("refs", &ref);
	}
	if (refs.HasRef("refs"))
		Deliver(refs);
	else if (folderIndex >= 0)
		EnterFolder(folderIndex);
}

void
FilePanelWindow::Deliver(const BMessage& refs)
{
	// The refs go into a copy, so fMessage stays free of them for the next choice. Without a
	// message of its own, the panel sends a plain B_REFS_RECEIVED.
	BMessage message(fMessage != NULL ? *fMessage : BMessage(B_REFS_RECEIVED));
	entry_ref ref;
	for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++)
		message.AddRef("refs", &ref);
	// Without a valid target the application receives the message.
	BMessenger target = fTarget.IsValid() ? fTarget : BMessenger(be_app);
	target.SendMessage(&message);
	if (fHideWhenDone)
		Hide();
}

void
FilePanelWindow::UpdateOpenButton()
{
	fOpenButton->SetEnabled(fList->CurrentSelection() >= 0);
}
