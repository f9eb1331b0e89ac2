/*
 * Builds the main window's content once, in the constructor, and afterwards only reacts to pulses.
 * Stored settings become pelkMailServer rows in serverList, which the window also reads and
 * changes directly. Menu items, list and buttons do no work here: each sends a message code that
 * pelkWindow dispatches.
 */
#include "pelkTopView.h"

#include "pelkMailServer.h"
#include "pelkPasswords.h"
#include "pelkQRVView.h"
#include "pelkSettingsFile.h"

#include <Box.h>
#include <Button.h>
#include <CLVColumn.h>
#include <ColumnListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <StringView.h>

#include <cstdio>

pelkTopView::pelkTopView(BRect frame, const char* name)
	: BView(frame, name, B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_PULSE_NEEDED),
	  menuBar(NULL),
	  serverList(NULL),
	  statusView(NULL),
	  paused(false)
{
	SetViewColor(216, 216, 216);
	buildMenu();
	buildListView();
	buildButtons();
	buildStatusArea();
}

void
pelkTopView::buildMenu()
{
	menuBar = new BMenuBar(BRect(0, 0, 200, 20), "menu", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		B_ITEMS_IN_ROW, true);
	BMenu* fileMenu = new BMenu("File", B_ITEMS_IN_COLUMN);
	// Both items send the same code, and pelkWindow tells them apart by the "index" field added on
	// invocation: 0 checks, 1 quits. Inserting or reordering items here changes what they do
	// unless fileMenuMessage() follows.
	fileMenu->AddItem(new BMenuItem("Check Now", new BMessage('FlMn')));
	fileMenu->AddItem(new BMenuItem("Quit", new BMessage('FlMn'), 'Q'));
	menuBar->AddItem(fileMenu);
	AddChild(menuBar);
}

void
pelkTopView::buildListView()
{
	BView* container = NULL;
	serverList = new ColumnListView(BRect(5, 25, 195, 325), &container, NULL, B_FOLLOW_TOP_BOTTOM,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_SINGLE_SELECTION_LIST, false, false, false,
		false, B_FANCY_BORDER, be_plain_font);
	serverList->AddColumn(new CLVColumn("Server", 105, 0xC00, 100));
	serverList->AddColumn(new CLVColumn("New", 40, 0, 40));
	serverList->AddColumn(new CLVColumn("Total", 45, 0, 40));
	serverList->SetInvocationMessage(new BMessage('Cmnd'));
	// The status line follows the selection (the main window's 'SlSv').
	serverList->SetSelectionMessage(new BMessage('SlSv'));
	readSettings();
	// The list's constructor hands back the view that wraps it; that wrapper, not serverList, is
	// attached to this view.
	AddChild(container);
}

// Rows made past the end of the stored arrays when "pelk:length" claims
// more mailboxes than the file holds: such rows are empty, and a damaged
// count must not make the start-up build millions of them.
static const int32 kMaxRowsBeyondArrays = 100;

static int32
storedServerCount(const BMessage& settings)
{
	int32 count = settings.FindInt32("pelk:length");
	if (count <= 0)
		return 0;
	int32 longest = 0;
	const char* fields[] = {"hostname", "username", "password", "frequency", "audio_file",
		"command"};
	for (const char* field : fields) {
		type_code type;
		int32 items = 0;
		// The arrays may differ in length, so the longest decides; a field that is absent counts
		// as zero.
		if (settings.GetInfo(field, &type, &items) == B_OK && items > longest)
			longest = items;
	}
	// A claimed length of 5000000 with three stored host names gives 103 rows, while a claimed
	// length of 2 gives 2.
	return min_c(count, longest + kMaxRowsBeyondArrays);
}

// Appends one row per mailbox stored in the settings file. A file that
// cannot be used is set aside and reported (pelkSettingsFile), never taken
// for an empty list in silence.
void
pelkTopView::readSettings()
{
	BMessage settings;
	if (!pelkSettingsFile::read(&settings))
		return;
	int32 count = storedServerCount(settings);
	for (int32 i = 0; i < count; i++) {
		// The list does not own the row: the use taken here is given up by pelkWindow, with
		// Release(), on removal or when the window goes.
		pelkMailServer* server = new pelkMailServer(&settings, i);
		pelkPasswords::settle(server);
		serverList->AddItem(server);
	}
}

void
pelkTopView::buildButtons()
{
	const struct {
		BRect frame;
		const char* label;
		uint32 code;
	} buttons[] = {
		{BRect(3, 330, 48, 350), "Add", 'AdSv'},
		{BRect(50, 330, 125, 350), "Remove", 'RmSv'},
		{BRect(127, 330, 197, 350), "Edit", 'EdSv'},
	};
	// No target is set, so the messages go to the window the buttons are attached to.
	for (const auto& button : buttons) {
		AddChild(new BButton(button.frame, "", button.label, new BMessage(button.code),
			B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE));
	}
}

void
pelkTopView::buildStatusArea()
{
	const uint32 boxFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP;
	// Each frame is in its parent's coordinates: the outer box starts at -5, so the status box at
	// 6 begins at 1 in this view, and the outer box's left border falls outside it.
	BBox* outerBox =
		new BBox(BRect(-5, 361, 202, 382), NULL, B_FOLLOW_BOTTOM, boxFlags, B_FANCY_BORDER);
	BBox* statusBox =
		new BBox(BRect(6, 2, 150, 19), NULL, B_FOLLOW_BOTTOM, boxFlags, B_FANCY_BORDER);
	BBox* badgeBox =
		new BBox(BRect(152, 2, 205, 19), NULL, B_FOLLOW_BOTTOM, boxFlags, B_FANCY_BORDER);

	statusView =
		new BStringView(BRect(1, 1, 140, 15), "", "Waiting . . .", B_FOLLOW_BOTTOM, B_WILL_DRAW);
	statusView->SetViewColor(100, 100, 100);
	statusBox->AddChild(statusView);
	badgeBox->AddChild(new pelkQRVView(BRect(1, 1, 50, 15), "QRV"));

	outerBox->AddChild(statusBox);
	outerBox->AddChild(badgeBox);
	AddChild(outerBox);
}

// Runs on the window's pulse and also directly from "Check Now". The window sets paused while a
// mailbox is being edited, and then neither reaches the rows.
void
pelkTopView::Pulse()
{
	printf("--Pulse\n");
	fflush(stdout);
	if (paused)
		return;
	for (int32 i = 0; i < serverList->CountItems(); i++)
		static_cast<pelkMailServer*>(serverList->ItemAt(i))->Go();
	serverList->Invalidate();
}
