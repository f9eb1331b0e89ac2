#include <MenuBar.h>

#include <MenuItem.h>
#include <Window.h>

#include <cctype>

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout,
	bool resizeToFit)
	: BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout),
	  fResizeToFit(resizeToFit)
{
}

// The first menu bar of a window answers its keyboard shortcuts.
void
BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	if (fResizeToFit && Layout() == B_ITEMS_IN_ROW) {
		float width, height;
		GetPreferredSize(&width, &height);
		ResizeTo(Bounds().Width(), height);
		_LayoutItems();
	}
	if (Window()->KeyMenuBar() == nullptr)
		Window()->SetKeyMenuBar(this);
}

// A bar: light top edge, dark bottom edge under the titles.
void
BMenuBar::Draw(BRect updateRect)
{
	BMenu::Draw(updateRect);
	BRect bounds = Bounds();
	SetHighColor(255, 255, 255);
	StrokeLine(bounds.LeftTop(), bounds.RightTop());
	SetHighColor(tint_color(ViewColor(), B_DARKEN_2_TINT));
	StrokeLine(bounds.LeftBottom(), bounds.RightBottom());
}

void
BMenuBar::MouseDown(BPoint where)
{
	BMenuItem* item = ItemAtPoint(where);
	if (item != nullptr && item->IsEnabled())
		OpenItem(item);
}

void
BMenuBar::_OpenFirstMenu()
{
	for (BMenuItem* item : fItems) {
		if (item->Submenu() != nullptr && item->IsEnabled()) {
			OpenItem(item);
			return;
		}
	}
}

// The title stays highlighted while its menu is open below it; the window
// draws meanwhile, and the chosen item is invoked once the menu is gone.
// A menu left with Left or Right opens its neighbour in its place.
void
BMenuBar::OpenItem(BMenuItem* item)
{
	if (item->Submenu() == nullptr) {
		item->Invoke();
		return;
	}
	BMenuItem* chosen = nullptr;
	while (item != nullptr) {
		Highlight(item);
		Window()->UpdateIfNeeded();
		BPoint where = ConvertToScreen(BPoint(item->Frame().left, Bounds().bottom + 1));
		chosen = item->Submenu()->_Track(where);
		int32 step = item->Submenu()->_TakeStep();
		item = step != 0 ? _NeighbourMenu(item, step) : nullptr;
	}
	Highlight(nullptr);
	if (chosen != nullptr)
		chosen->Invoke();
}

BMenuItem*
BMenuBar::_FindShortcut(char key, uint32 modifiers) const
{
	const uint32 relevant = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;
	for (int32 i = 0; BMenuItem* item = ItemAt(i); i++) {
		BMenu* menu = item->Submenu();
		for (int32 j = 0; menu != nullptr && j < menu->CountItems(); j++) {
			BMenuItem* candidate = menu->ItemAt(j);
			uint32 wanted;
			char shortcut = candidate->Shortcut(&wanted);
			if (shortcut != 0 && tolower(shortcut) == tolower(key) && candidate->IsEnabled()
				&& ((wanted | B_COMMAND_KEY) & relevant) == (modifiers & relevant))
				return candidate;
		}
	}
	return nullptr;
}
