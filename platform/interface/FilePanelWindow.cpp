/*
 * Runs the window in which the user walks through folders and picks entries. The buttons and the
 * list post messages to the window, and MessageReceived turns them into navigation, delivery or
 * hiding. SetDirectory is the one place where fDirectory changes, and it does so only after the
 * list has read the new folder, so path and rows agree. OpenSelection builds full paths from the
 * two and hands them to Deliver.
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

	fPathView = new BStringView(BRect(kMargin, kMargin, bounds.right - kMargin, kMargin + 14),
		"FilePanelPath", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fPathView->SetViewColor(top->ViewColor());
	top->AddChild(fPathView);

	// With the initial bounds of 419 by 319 the buttons start at y = 287 and the list spans 28 to
	// 279. Open covers x from 336 to 411 and Cancel 251 to 326.
	float buttonTop = bounds.bottom - kMargin - kButtonHeight;
	fList =
		new FilePanelList(BRect(kMargin, kMargin + 20, bounds.right - kMargin, buttonTop - kMargin),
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

	// Must follow the creation of the path view, the list and the Open button, since it uses all
	// three.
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
	delete fMessage;
	// A private copy, so the caller keeps its own message; NULL makes Deliver fall back to
	// B_REFS_RECEIVED.
	fMessage = message != NULL ? new BMessage(*message) : NULL;
}

void
FilePanelWindow::SetRefFilter(BRefFilter* filter)
{
	fList->SetRefFilter(filter);
	// The filter is applied only while a folder is read, so the rows must be read again. This also
	// clears the selection.
	fList->Read(fDirectory.c_str());
}

void
FilePanelWindow::SetDirectory(const char* path)
{
	// Normalised by text alone, so a link in the path keeps its name and ".." leads back to the
	// folder that holds the link.
	std::string folder = std::filesystem::path(path).lexically_normal().string();
	// "/home/docs/" becomes "/home/docs". With the slash left on, parent_path() would only strip
	// it and ".." would stay in the same folder. The size test spares "/".
	if (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	status_t status = fList->Read(folder.c_str());
	if (status != B_OK) {
		// Stay where we were and say why.
		BString text("Cannot open ");
		text << folder.c_str() << ": " << strstatus(status);
		fPathView->SetText(text.String());
		return;
	}
	fDirectory = folder;
	fPathView->SetText(fDirectory.c_str());
	UpdateOpenButton();
}

void
FilePanelWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kOpen: OpenSelection(); break;
		case kCancel: Hide(); break;
		case kEntryInvoked: {
			int32 index = fList->CurrentSelection();
			// The first selected row decides: if it is a folder it is entered, even when the
			// flavors let Open choose folders.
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
	// A request handled on the window's own thread only hides it, so the panel can be shown again;
	// one made from another thread may close it.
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
		// Folders that may not be chosen are only remembered. Files selected with them win; with
		// folders alone, the last one is entered.
		if (folder && !(fFlavors & B_DIRECTORY_NODE)) {
			folderIndex = index;
			continue;
		}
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
	// Works on a copy, so the refs of one delivery do not pile up in fMessage for the next.
	BMessage message(fMessage != NULL ? *fMessage : BMessage(B_REFS_RECEIVED));
	entry_ref ref;
	for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++)
		message.AddRef("refs", &ref);
	// Decided at each delivery, so a target that has become invalid is replaced by the
	// application.
	BMessenger target = fTarget.IsValid() ? fTarget : BMessenger(be_app);
	target.SendMessage(&message);
	if (fHideWhenDone)
		Hide();
}

void
FilePanelWindow::UpdateOpenButton()
{
	// A selected folder enables the button too, because Open can enter it.
	fOpenButton->SetEnabled(fList->CurrentSelection() >= 0);
}
