#include <MenuWindow.h>

#include <Menu.h>
#include <Message.h>

#include <DisplayBackend.h>

// The menu's own size at screenWhere, moved back onto the screen if it
// would stick out.
static BRect
MenuFrame(BMenu* menu, BPoint screenWhere)
{
	float width, height;
	menu->GetPreferredSize(&width, &height);
	BRect screen = DisplayBackend::Default()->ScreenFrame();
	BRect frame(screenWhere.x, screenWhere.y, screenWhere.x + width, screenWhere.y + height);
	if (frame.right > screen.right)
		frame.OffsetBy(screen.right - frame.right, 0);
	if (frame.bottom > screen.bottom)
		frame.OffsetBy(0, screen.bottom - frame.bottom);
	frame.OffsetBy(frame.left < 0 ? -frame.left : 0, frame.top < 0 ? -frame.top : 0);
	return frame;
}

MenuWindow::MenuWindow(BMenu* menu, BPoint screenWhere, std::shared_ptr<Result> result)
	: BWindow(MenuFrame(menu, screenWhere), menu->Name(), B_NO_BORDER_WINDOW, B_NOT_RESIZABLE),
	  fMenu(menu),
	  fResult(std::move(result))
{
	menu->MoveTo(0, 0);
	menu->_SetOpenPoint(ConvertFromScreen(screenWhere));
	AddChild(menu);
	menu->ResizeTo(Bounds().Width(), Bounds().Height());
	menu->MakeFocus(true);
	menu->_SetTracking(this);
}

// After Finish the menu is its owner's again, and may be gone already.
MenuWindow::~MenuWindow()
{
	if (fMenu != nullptr) {
		fMenu->_SetTracking(nullptr);
		RemoveChild(fMenu);
	}
}

// A click outside the menu dismisses it.
void
MenuWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_MOUSE_DOWN) {
		BPoint where;
		message->FindPoint("where", &where);
		if (!Bounds().Contains(where)) {
			Finish(nullptr);
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

// Asked to close (by the application quitting, say): the menu is dismissed.
bool
MenuWindow::QuitRequested()
{
	HandBack(nullptr);
	return true;
}

void
MenuWindow::Finish(BMenuItem* chosen)
{
	if (fMenu == nullptr)
		return;
	HandBack(chosen);
	Quit();
}

// The menu leaves the window before the opener hears of the choice: the
// opener may delete the menu as soon as it has it.
void
MenuWindow::HandBack(BMenuItem* chosen)
{
	if (fMenu == nullptr)
		return;
	fMenu->_SetTracking(nullptr);
	RemoveChild(fMenu);
	fMenu = nullptr;
	fResult->Finish(chosen);
}
