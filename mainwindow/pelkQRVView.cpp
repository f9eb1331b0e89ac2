#include "pelkQRVView.h"

#include <Application.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <Window.h>

namespace {

struct Link {
	const char* label;
	uint32 code;
};

const Link kLinks[] = {
	{"Quarvel", 'QRVw'},
	{"Lumo's BeOS Software", 'Lumo'},
	{"Bugger", 'Bggr'},
	{"BeNews", 'BeNw'},
	{"Be, Inc", 'BeWb'},
};

}  // namespace

pelkQRVView::pelkQRVView(BRect frame, const char* name)
	: BView(frame, name, B_FOLLOW_BOTTOM, B_WILL_DRAW),
	  linkMenu(new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN))
{
	SetViewColor(232, 232, 232, 255);
	for (const Link& link : kLinks)
		linkMenu->AddItem(new BMenuItem(link.label, new BMessage(link.code), 0, 0));
}

pelkQRVView::~pelkQRVView()
{
	delete linkMenu;
}

void
pelkQRVView::Draw(BRect)
{
	DrawString("QRV", BPoint(15, 11));
}

void
pelkQRVView::MouseDown(BPoint where)
{
	BMenuItem* chosen = linkMenu->Go(ConvertToScreen(where), false, false, false);
	if (chosen == NULL)
		return;
	// A copy of the item's message, which holds the code alone: the item is
	// not invoked, so no fields are added.
	if (BWindow* mainWindow = be_app->WindowAt(0))
		mainWindow->PostMessage(chosen->Message());
}
