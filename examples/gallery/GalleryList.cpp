/*
 * Fills a three-column list from a fixed table, one row per entry, and shows it inside the
 * container that the list makes for itself.
 */
#include "GalleryList.h"

#include <CLVColumn.h>
#include <CLVEasyItem.h>
#include <ColumnListView.h>
#include <Message.h>

namespace {

struct Mailbox {
	const char* host;
	const char* fresh;
	const char* total;
};

const Mailbox kMailboxes[] = {
	{"pop.example.org", "2", "5"},
	{"mail.a-rather-long-provider-name.example.net", "0", "12"},
	{"127.0.0.1", "", ""},
	{"pop3.example.com", "17", "1024"},
};

}  // namespace

GalleryList::GalleryList(BRect frame, BMessage* invocation)
	: BView(frame, "list area", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, 0)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BView* container = NULL;
	BRect listFrame = Bounds().InsetByCopy(2, 2);
	fList = new ColumnListView(listFrame, &container, "servers", B_FOLLOW_ALL,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_SINGLE_SELECTION_LIST, false, false, false,
		false, B_FANCY_BORDER, be_plain_font);
	fList->AddColumn(new CLVColumn("Server", 105, CLV_HEADER_TRUNCATE | CLV_TELL_ITEMS_WIDTH, 100));
	fList->AddColumn(new CLVColumn("New", 40, 0, 40));
	// The last column takes what the first two leave, 105 + 40 = 145: in a list 215 wide it gets
	// 70.
	fList->AddColumn(new CLVColumn("Total", listFrame.Width() - 145, 0, 40));
	fList->SetInvocationMessage(invocation);
	for (const Mailbox& mailbox : kMailboxes) {
		auto row = std::make_unique<CLVEasyItem>(0, false, false, 0.0);
		row->SetColumnContent(0, mailbox.host, true);
		row->SetColumnContent(1, mailbox.fresh, true);
		row->SetColumnContent(2, mailbox.total, true);
		// The list gets only a plain pointer; fRows keeps the row alive, and moving the unique_ptr
		// does not move the row.
		fList->AddItem(row.get());
		fRows.push_back(std::move(row));
	}
	AddChild(container);
}

// The rows go first; the list and its container follow with the view tree.
GalleryList::~GalleryList()
{
	// Members are destroyed after this body, so the list must let go of its rows before fRows
	// deletes them.
	fList->MakeEmpty();
}
