/*
 * Arranges items in a row or column, turns mouse and key input into a highlight, and reports the
 * final choice to whoever opened the menu. _Track puts the menu in a window and blocks its caller;
 * the input handlers run meanwhile and end the wait through _Finish, with an item or with null.
 * Marks set during that time reach the superitem and home view only after the wait, when _Track
 * calls ShowMarked. fTracking tells the two states apart: while it is null, pointer movement and
 * _Finish do nothing.
 */
#include <Menu.h>

#include <MenuItem.h>
#include <MenuWindow.h>
#include <Message.h>

#include <algorithm>
#include <cmath>
#include <cstring>

static const float kColumnMargin = 14;  // room for the check mark
static const float kColumnRight = 20;   // room for a submenu arrow
static const float kRowMargin = 8;
static const float kItemPadding = 6;

BMenu::BMenu(const char* name, menu_layout layout)
	: BMenu(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW, layout)
{
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout)
	: BView(frame, name, resizingMode, flags),
	  fLayout(layout)
{
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
}

BMenu::~BMenu()
{
	for (BMenuItem* item : fItems)
		delete item;
}

bool
BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool
BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An index equal to the count is valid and appends. A refused item is not taken over, so it
	// stays with the caller.
	if (item == nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->_SetMenu(this);
	_LayoutItems();
	Invalidate();
	return true;
}

bool
BMenu::AddItem(BMenu* submenu)
{
	return AddItem(new BMenuItem(submenu));
}

bool
BMenu::RemoveItem(BMenuItem* item)
{
	auto at = std::find(fItems.begin(), fItems.end(), item);
	if (at == fItems.end())
		return false;
	// The item is unlinked but not deleted; from here on the caller owns it.
	fItems.erase(at);
	item->_SetMenu(nullptr);
	_LayoutItems();
	Invalidate();
	return true;
}

BMenuItem*
BMenu::RemoveItem(int32 index)
{
	BMenuItem* item = ItemAt(index);
	// An index out of range makes item null, which the search does not find, so the menu stays as
	// it was and null is returned.
	RemoveItem(item);
	return item;
}

BMenuItem*
BMenu::ItemAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fItems[index] : nullptr;
}

BMenuItem*
BMenu::FindItem(const char* label) const
{
	// Depth first: an item is tested before its submenu, and a whole submenu before the next item,
	// so the first of several equal labels wins.
	for (BMenuItem* item : fItems) {
		if (strcmp(item->Label(), label) == 0)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem*
BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// Items without a message are passed over, so a search for command 0 cannot stop at one of
		// them.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem*
BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

BMenuItem*
BMenu::Superitem() const
{
	return fSuperitem;
}

BMenu*
BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

int32
BMenu::CountItems() const
{
	return (int32)fItems.size();
}

int32
BMenu::IndexOf(BMenuItem* item) const
{
	auto at = std::find(fItems.begin(), fItems.end(), item);
	return at != fItems.end() ? (int32)(at - fItems.begin()) : -1;
}

menu_layout
BMenu::Layout() const
{
	return fLayout;
}

void
BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
}

bool
BMenu::IsRadioMode() const
{
	return fRadioMode;
}

void
BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	// Turning the label off again leaves radio mode on.
	if (on)
		SetRadioMode(true);
}

bool
BMenu::IsLabelFromMarked() const
{
	return fLabelFromMarked;
}

void
BMenu::_MarkChanged(BMenuItem* item)
{
	// Only a newly marked item clears the others. A report about an unmarked item skips the loop,
	// which keeps the SetMarked(false) calls below from recursing without end.
	if (item->IsMarked() && fRadioMode) {
		for (BMenuItem* other : fItems) {
			if (other != item)
				other->SetMarked(false);
		}
	}
	// An open menu marks in its own window's thread; the superitem and the
	// field belong to the opener's window, which hears of it in _Track.
	if (fTracking == nullptr)
		ShowMarked();
}

void
BMenu::ShowMarked()
{
	BMenuItem* marked = FindMarked();
	// With nothing marked the superitem keeps its last label, while the home view is redrawn all
	// the same.
	if (marked != nullptr && fLabelFromMarked && fSuperitem != nullptr)
		fSuperitem->SetLabel(marked->Label());
	if (fHome != nullptr)
		fHome->Invalidate();
}

status_t
BMenu::SetTargetForItems(BHandler* target)
{
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		// Stops at the first failure; the items before it keep the new target.
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

static float
ItemHeight()
{
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	return metrics.ascent + metrics.descent + kItemPadding;
}

// Columns stack the items at full width; rows put them side by side at the
// full height of the menu.
void
BMenu::_LayoutItems()
{
	float height = ItemHeight();
	float position = fLayout == B_ITEMS_IN_COLUMN ? 1 : 0;
	float columnWidth = 0, shortcutWidth = 0;
	// Two passes are needed, since each row of a column is as wide as the widest label plus the
	// widest shortcut.
	for (BMenuItem* item : fItems) {
		float width, ignored;
		item->GetContentSize(&width, &ignored);
		columnWidth = std::max(columnWidth, width);
		shortcutWidth = std::max(shortcutWidth, item->_ShortcutWidth());
	}
	// The shortcuts stand in a column of their own, right of every label.
	columnWidth += shortcutWidth;
	for (BMenuItem* item : fItems) {
		float width, ignored;
		item->GetContentSize(&width, &ignored);
		if (fLayout == B_ITEMS_IN_COLUMN) {
			// Rectangles include both edges, hence the - 1: with a height of 20 the first item
			// covers 1 to 20 and the second 21 to 40. The start at 1 leaves room for the border.
			item->_SetFrame(BRect(1, position, kColumnMargin + columnWidth + kColumnRight,
				position + height - 1));
			position += height;
		} else {
			// Rounding down keeps titles on whole pixels: a width of 50.4 becomes 66 with both
			// margins, so the first title spans 0 to 65 and the next starts at 66.
			float full = std::floor(width + 2 * kRowMargin);
			item->_SetFrame(BRect(position, 0, position + full - 1, Bounds().Height()));
			position += full;
		}
	}
}

void
BMenu::GetPreferredSize(float* width, float* height)
{
	_LayoutItems();
	float right = 0, bottom = 0;
	for (BMenuItem* item : fItems) {
		right = std::max(right, item->Frame().right);
		bottom = std::max(bottom, item->Frame().bottom);
	}
	// A column adds 1 to leave the right and bottom border lines clear of the items.
	if (fLayout == B_ITEMS_IN_COLUMN) {
		*width = right + 1;
		*height = bottom + 1;
	} else {
		*width = right;
		*height = ItemHeight() + 2;
	}
}

void
BMenu::AttachedToWindow()
{
	_LayoutItems();
}

// A raised panel: light top-left edges, dark bottom-right ones.
void
BMenu::Draw(BRect updateRect)
{
	for (BMenuItem* item : fItems) {
		if (item->Frame().Intersects(updateRect))
			item->Draw();
	}
	// The border comes after the items so that they cannot paint over it. Each one-point
	// StrokeLine continues from the end of the line before, so the order of these calls matters.
	BRect bounds = Bounds();
	if (fLayout == B_ITEMS_IN_COLUMN) {
		SetHighColor(255, 255, 255);
		StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
		StrokeLine(bounds.RightTop());
		SetHighColor(tint_color(ViewColor(), B_DARKEN_2_TINT));
		StrokeLine(bounds.RightBottom());
		StrokeLine(bounds.LeftBottom());
	}
}

BMenuItem*
BMenu::ItemAtPoint(BPoint where) const
{
	for (BMenuItem* item : fItems) {
		if (item->Frame().Contains(where))
			return item;
	}
	return nullptr;
}

void
BMenu::Highlight(BMenuItem* item)
{
	// Null or a disabled item clears the highlight altogether.
	for (BMenuItem* other : fItems)
		other->_SetHighlighted(other == item && item->IsEnabled());
}

BMenuItem*
BMenu::HighlightedItem() const
{
	for (BMenuItem* item : fItems) {
		if (item->_IsHighlighted())
			return item;
	}
	return nullptr;
}

void
BMenu::MouseDown(BPoint where)
{
	fPressed = true;
	Highlight(ItemAtPoint(where));
}

void
BMenu::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fTracking == nullptr)
		return;
	// Travel of more than 2 units on either axis counts as real movement; less is taken as a shaky
	// hand and highlights nothing.
	if (std::abs(where.x - fOpenPoint.x) > 2 || std::abs(where.y - fOpenPoint.y) > 2)
		fMoved = true;
	if (fMoved)
		Highlight(ItemAtPoint(where));
}

// A release right where the menu opened keeps it open: the press that
// opened it is still going on. Any other release on an item chooses it.
void
BMenu::MouseUp(BPoint where)
{
	if (!fPressed && !fMoved)
		return;
	BMenuItem* item = ItemAtPoint(where);
	if (item != nullptr && item->IsEnabled())
		_Finish(item);
}

void
BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1)
		return;
	switch (bytes[0]) {
		case B_ESCAPE: _Finish(nullptr); break;
		// B_RETURN has the same value as B_ENTER, so this case covers both.
		case B_ENTER:
		case B_SPACE:
			if (BMenuItem* item = HighlightedItem())
				_Finish(item);
			break;
		case B_LEFT_ARROW:
			if (!StepToNeighbour(-1))
				MoveHighlight(-1);
			break;
		case B_RIGHT_ARROW:
			if (!StepToNeighbour(1))
				MoveHighlight(1);
			break;
		case B_UP_ARROW: MoveHighlight(-1); break;
		case B_DOWN_ARROW: MoveHighlight(1); break;
	}
}

// A menu opened from a menu bar with other menus hands over to its
// neighbour there.
bool
BMenu::StepToNeighbour(int32 step)
{
	BMenu* bar = Supermenu();
	if (bar == nullptr || bar->Layout() != B_ITEMS_IN_ROW)
		return false;
	// When the bar has no other menu to offer, the key is still used up and this menu stays open.
	if (bar->_NeighbourMenu(Superitem(), step) != Superitem()) {
		// The step must be stored before _Finish, which ends the opener's wait; the opener then
		// collects it with _TakeStep.
		fStep = step;
		_Finish(nullptr);
	}
	return true;
}

int32
BMenu::_TakeStep()
{
	int32 step = fStep;
	// Clearing it keeps an old step from moving the bar on after a later, ordinary dismissal.
	fStep = 0;
	return step;
}

BMenuItem*
BMenu::_NeighbourMenu(BMenuItem* item, int32 step) const
{
	int32 count = CountItems();
	int32 index = IndexOf(item);
	for (int32 tries = 1; tries < count; tries++) {
		// The remainder of a negative number is negative in C++, so count is added and the
		// remainder taken again: from index 0 of 4 with step -1, -1 becomes 3.
		BMenuItem* candidate = fItems[((index + tries * step) % count + count) % count];
		if (candidate->Submenu() != nullptr && candidate->IsEnabled())
			return candidate;
	}
	return item;
}

void
BMenu::MoveHighlight(int32 step)
{
	int32 count = CountItems();
	int32 index = IndexOf(HighlightedItem());
	for (int32 tries = 0; tries < count; tries++) {
		// With no highlight index is -1. A step of 1 then reaches 0, but -1 would reach the last
		// item but one, so that case goes straight to count - 1. Disabled items are passed over,
		// and after count tries the highlight stays where it was.
		index = index < 0 && step < 0 ? count - 1 : ((index + step) % count + count) % count;
		if (fItems[index]->IsEnabled()) {
			Highlight(fItems[index]);
			return;
		}
	}
}

void
BMenu::_Finish(BMenuItem* chosen)
{
	if (fTracking == nullptr)
		return;
	Highlight(nullptr);
	// Marking happens while fTracking is still set, so _MarkChanged leaves the superitem and the
	// home view to the opener's thread.
	if (chosen != nullptr && fRadioMode)
		chosen->SetMarked(true);
	fTracking->Finish(chosen);
}

BMenuItem*
BMenu::_Track(BPoint screenWhere)
{
	// A menu that is already open or sits in a window cannot be opened again; the caller gets
	// null, the same answer as for a dismissal.
	if (fTracking != nullptr || Window() != nullptr)
		return nullptr;
	// Shared ownership keeps the result valid for the waiting opener even if the window goes away
	// first.
	auto result = std::make_shared<MenuWindow::Result>();
	MenuWindow* window = new MenuWindow(this, screenWhere, result);
	window->Show();
	BMenuItem* chosen = result->Wait();
	// Runs after a dismissal too, now in the opener's thread, where the superitem and the home
	// view may be changed.
	ShowMarked();
	return chosen;
}
