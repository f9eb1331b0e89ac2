/*
 * Keeps the state of a menu entry, draws it and sends its message. An item has no view of its own:
 * it draws through the menu in fMenu and tells that menu when a change calls for a new layout or a
 * redraw. While it is in no menu, the setters just record the new state. Invoke prefers the item's
 * own target and otherwise looks for a window by climbing from menu to superitem.
 */
#include <MenuItem.h>

#include <Menu.h>
#include <MenuBar.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include <cctype>

static const float kHorizontalMargin = 8;
static const float kMarkWidth = 14;
static const float kShortcutGap = 8;  // beyond the room a submenu arrow would have

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: BInvoker(message, nullptr),
	  fLabel(label),
	  fShortcut(shortcut),
	  fModifiers(modifiers),
	  fSubmenu(nullptr)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	: BInvoker(message, nullptr),
	  fLabel(submenu->Name()),
	  fShortcut(0),
	  fModifiers(0),
	  fSubmenu(submenu)
{
	// This link is what lets _HomeWindow climb from an item in the submenu to the menus above it.
	submenu->_SetSuperitem(this);
}

BMenuItem::~BMenuItem()
{
	delete fSubmenu;
}

void
BMenuItem::SetLabel(const char* label)
{
	if (fLabel == label)
		return;
	fLabel = label;
	if (fMenu != nullptr) {
		// A new label can change the item's width, so the whole menu is laid out and redrawn; the
		// other setters redraw just the item's frame.
		fMenu->_LayoutItems();
		fMenu->Invalidate();
	}
}

const char*
BMenuItem::Label() const
{
	return fLabel.String();
}

void
BMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fMenu != nullptr)
		fMenu->Invalidate(fFrame);
}

bool
BMenuItem::IsEnabled() const
{
	return fEnabled;
}

void
BMenuItem::SetMarked(bool marked)
{
	if (marked == fMarked)
		return;
	fMarked = marked;
	if (fMenu != nullptr) {
		fMenu->Invalidate(fFrame);
		// fMarked is already up to date when the menu hears of the change, and the early return
		// above ends a call that comes back with the same value.
		fMenu->_MarkChanged(this);
	}
}

bool
BMenuItem::IsMarked() const
{
	return fMarked;
}

void
BMenuItem::_SetHighlighted(bool highlighted)
{
	if (highlighted == fHighlighted)
		return;
	fHighlighted = highlighted;
	if (fMenu != nullptr)
		fMenu->Invalidate(fFrame);
}

char
BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

BMenu*
BMenuItem::Submenu() const
{
	return fSubmenu;
}

BMenu*
BMenuItem::Menu() const
{
	return fMenu;
}

BRect
BMenuItem::Frame() const
{
	return fFrame;
}

BWindow*
BMenuItem::_HomeWindow() const
{
	// Climbs until a menu has no superitem, or one that sits in no menu. From an item in a submenu
	// of a menu bar this goes from the submenu to the bar. A home view, such as a menu field,
	// decides the window first; without one only a menu bar's window counts, and the result is
	// null for other menus.
	BMenu* menu = fMenu;
	while (menu != nullptr && menu->Superitem() != nullptr && menu->Superitem()->Menu() != nullptr)
		menu = menu->Superitem()->Menu();
	if (menu == nullptr)
		return nullptr;
	if (menu->_Home() != nullptr)
		return menu->_Home()->Window();
	return dynamic_cast<BMenuBar*>(menu) != nullptr ? menu->Window() : nullptr;
}

status_t
BMenuItem::Invoke(BMessage* message)
{
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;
	// Works on a copy, so the item's own message stays as it was and can be sent again.
	BMessage copy(*message);
	// Adding to a name that exists appends a second value, and a reader would still find the old
	// index first.
	copy.RemoveName("index");
	copy.AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
	if (HasTarget())
		return InvokeFrom(this, &copy);
	BWindow* window = _HomeWindow();
	if (window == nullptr)
		return B_BAD_VALUE;
	// This path does not go through InvokeFrom, so the time and the sender are added by hand.
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	return BMessenger(window).SendMessage(&copy);
}

// The shortcut as the item shows it at its right, "Ctrl+Q"; empty for none.
BString
BMenuItem::ShortcutLabel() const
{
	BString text;
	if (fShortcut == 0)
		return text;
	text << "Ctrl+";
	if ((fModifiers & B_SHIFT_KEY) != 0)
		text << "Shift+";
	if ((fModifiers & B_OPTION_KEY) != 0)
		text << "Alt+";
	// toupper is undefined for negative values, hence the unsigned cast; the cast back to char
	// appends a letter and not a number. 'q' with B_SHIFT_KEY gives "Ctrl+Shift+Q".
	text << (char)toupper((unsigned char)fShortcut);
	return text;
}

float
BMenuItem::_ShortcutWidth() const
{
	BString shortcut = ShortcutLabel();
	return shortcut.Length() > 0 ? kShortcutGap + be_plain_font->StringWidth(shortcut.String()) : 0;
}

void
BMenuItem::GetContentSize(float* width, float* height)
{
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	*width = be_plain_font->StringWidth(Label());
	*height = metrics.ascent + metrics.descent;
}

// A highlighted item is dark with light text, a marked one has a check mark
// in the left margin, a disabled one grey text.
void
BMenuItem::Draw()
{
	BMenu* menu = fMenu;
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	rgb_color text =
		fEnabled ? ui_color(B_MENU_ITEM_TEXT_COLOR) : tint_color(background, B_DISABLED_LABEL_TINT);
	// A disabled item keeps the plain background even while it is highlighted.
	if (fHighlighted && fEnabled) {
		background = ui_color(B_MENU_SELECTION_BACKGROUND_COLOR);
		menu->SetHighColor(background);
		menu->FillRect(fFrame);
	}
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float contentHeight = metrics.ascent + metrics.descent;
	float baseline = fFrame.top + (fFrame.Height() + 1 - contentHeight) / 2 + metrics.ascent - 1;
	// A column leaves 14 units at the left for the check mark; other layouts use the plain margin
	// of 8.
	float left =
		fFrame.left + (menu->Layout() == B_ITEMS_IN_COLUMN ? kMarkWidth : kHorizontalMargin);
	if (fMarked) {
		menu->SetHighColor(text);
		float y = baseline - metrics.ascent / 2;
		menu->SetPenSize(2);
		menu->StrokeLine(BPoint(fFrame.left + 4, y), BPoint(fFrame.left + 6, y + 3));
		menu->StrokeLine(BPoint(fFrame.left + 6, y + 3), BPoint(fFrame.left + 10, y - 3));
		// The pen belongs to the menu, which its items share, so the width of 2 must not outlast
		// the check mark.
		menu->SetPenSize(1);
	}
	menu->SetHighColor(text);
	menu->SetLowColor(background);
	menu->DrawString(Label(), BPoint(left, baseline));
	BString shortcut = ShortcutLabel();
	// The shortcut and the submenu arrow are drawn in a column only; other layouts show just the
	// label.
	if (shortcut.Length() > 0 && menu->Layout() == B_ITEMS_IN_COLUMN) {
		float width = be_plain_font->StringWidth(shortcut.String());
		menu->DrawString(shortcut.String(),
			BPoint(fFrame.right - kHorizontalMargin - width, baseline));
	}
	if (fSubmenu != nullptr && menu->Layout() == B_ITEMS_IN_COLUMN) {
		float x = fFrame.right - 8, y = (fFrame.top + fFrame.bottom) / 2;
		menu->FillTriangle(BPoint(x, y - 3), BPoint(x + 3, y), BPoint(x, y + 3));
	}
}
