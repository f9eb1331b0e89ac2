/*
 * Shows a vertical stack of rows and tracks which are selected, reporting changes and invocations
 * as messages. Row positions are not stored: drawing, hit tests and scrolling add up heights from
 * the top, each row taking its height plus one pixel. The selected flag lives in the rows
 * themselves, so the list reads it back by walking them. Mouse and arrow keys both end in
 * Select(), which calls TellSelectionChanged(); removals, font changes and resizes end by
 * correcting the scroll position.
 */
#include <ListView.h>

#include <ListItem.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fType(type),
	  fSelectionMessage(NULL)
{
	SetViewColor(255, 255, 255);
	SetLowColor(255, 255, 255);
}

BListView::~BListView()
{
	delete fSelectionMessage;
}

bool
BListView::AddItem(BListItem* item)
{
	return AddItem(item, CountItems());
}

bool
BListView::AddItem(BListItem* item, int32 index)
{
	// A row can be in the list only once; an index equal to the count appends.
	if (!item || HasItem(item) || index < 0 || index > CountItems())
		return false;
	if (!fItems.AddItem(item, index))
		return false;
	// The flag travels with the row, so one arriving selected would join the selection
	// unannounced.
	item->Deselect();
	BFont font;
	GetFont(&font);
	// Gives the row its height, which every position below it depends on.
	item->Update(this, &font);
	Invalidate();
	return true;
}

BListItem*
BListView::RemoveItem(int32 index)
{
	BListItem* item = ItemAt(index);
	if (!item)
		return NULL;
	// Invalidate before removing: the rows below move up.
	Invalidate();
	fItems.RemoveItem(index);
	bool wasSelected = item->IsSelected();
	// The row goes back to the caller undeleted, so it must not carry its selection into another
	// list.
	item->Deselect();
	ClampScroll();
	if (wasSelected)
		TellSelectionChanged();
	return item;
}

bool
BListView::RemoveItem(BListItem* item)
{
	return RemoveItem(IndexOf(item)) != NULL;
}

void
BListView::MakeEmpty()
{
	bool hadSelection = CurrentSelection() >= 0;
	for (int32 i = 0; i < CountItems(); i++)
		ItemAt(i)->Deselect();
	// Drops the pointers only; the rows stay the caller's to delete.
	fItems.MakeEmpty();
	ScrollTo(BPoint(0, 0));
	Invalidate();
	if (hadSelection)
		TellSelectionChanged();
}

BListItem*
BListView::ItemAt(int32 index) const
{
	return static_cast<BListItem*>(fItems.ItemAt(index));
}

BListItem*
BListView::FirstItem() const
{
	return ItemAt(0);
}

BListItem*
BListView::LastItem() const
{
	return ItemAt(CountItems() - 1);
}

int32
BListView::IndexOf(BListItem* item) const
{
	return fItems.IndexOf(item);
}

bool
BListView::GetToolTipAt(BPoint where, BString* text)
{
	BListItem* item = ItemAt(IndexOf(where));
	if (item != nullptr && item->GetToolTip(text))
		return true;
	return BView::GetToolTipAt(where, text);
}

int32
BListView::IndexOf(BPoint point) const
{
	float top = 0;
	for (int32 i = 0; i < CountItems(); i++) {
		float bottom = top + ItemAt(i)->Height();
		if (point.y >= top && point.y <= bottom)
			return i;
		top = bottom + 1;
	}
	return -1;
}

int32
BListView::CountItems() const
{
	return fItems.CountItems();
}

bool
BListView::IsEmpty() const
{
	return fItems.IsEmpty();
}

bool
BListView::HasItem(BListItem* item) const
{
	return fItems.HasItem(item);
}

void
BListView::Select(int32 index)
{
	BListItem* item = ItemAt(index);
	// Selecting the sole selected row again changes nothing and sends nothing. If a second row is
	// selected too, the call goes on and reduces the selection to this one.
	if (!item || (item->IsSelected() && CurrentSelection(1) < 0))
		return;
	for (int32 i = 0; i < CountItems(); i++) {
		if (i != index && ItemAt(i)->IsSelected()) {
			ItemAt(i)->Deselect();
			InvalidateItem(i);
		}
	}
	item->Select();
	InvalidateItem(index);
	TellSelectionChanged();
}

void
BListView::Deselect(int32 index)
{
	BListItem* item = ItemAt(index);
	if (!item || !item->IsSelected())
		return;
	item->Deselect();
	InvalidateItem(index);
	TellSelectionChanged();
}

void
BListView::DeselectAll()
{
	bool changed = false;
	for (int32 i = 0; i < CountItems(); i++) {
		if (ItemAt(i)->IsSelected()) {
			ItemAt(i)->Deselect();
			InvalidateItem(i);
			changed = true;
		}
	}
	if (changed)
		TellSelectionChanged();
}

int32
BListView::CurrentSelection(int32 index) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		// The index counts down only at selected rows: with rows 2 and 5 selected,
		// CurrentSelection(1) passes row 2 and returns 5.
		if (ItemAt(i)->IsSelected() && index-- == 0)
			return i;
	}
	return -1;
}

bool
BListView::IsItemSelected(int32 index) const
{
	BListItem* item = ItemAt(index);
	return item && item->IsSelected();
}

list_view_type
BListView::ListType() const
{
	return fType;
}

void
BListView::SelectionChanged()
{
}

void
BListView::SetSelectionMessage(BMessage* message)
{
	// The list owns the message; NULL turns the notification off.
	delete fSelectionMessage;
	fSelectionMessage = message;
}

BMessage*
BListView::SelectionMessage() const
{
	return fSelectionMessage;
}

void
BListView::TellSelectionChanged()
{
	SelectionChanged();
	// Without this test Invoke(NULL) would fall back to the invocation message, and a mere
	// selection change would look like a double click.
	if (fSelectionMessage != NULL)
		Invoke(fSelectionMessage);
}

void
BListView::SetInvocationMessage(BMessage* message)
{
	SetMessage(message);
}

BMessage*
BListView::InvocationMessage() const
{
	return Message();
}

status_t
BListView::Invoke(BMessage* message)
{
	if (!message)
		message = Message();
	if (!message)
		return B_BAD_VALUE;
	BMessage copy(*message);
	// Works on a copy so the stored message stays reusable. An "index" already in it is dropped,
	// so the field is absent when no row is selected.
	copy.RemoveName("index");
	int32 selected = CurrentSelection();
	if (selected >= 0)
		copy.AddInt32("index", selected);
	// "source" names the list itself, which receivers compare and cast back.
	return InvokeFrom(static_cast<BView*>(this), &copy);
}

BRect
BListView::ItemFrame(int32 index) const
{
	BListItem* item = ItemAt(index);
	if (!item)
		return BRect();
	// With rows of height 17, row 2 starts at 36 and ends at 53. An unknown index gave an invalid
	// rectangle above, which callers test for.
	float top = 0;
	for (int32 i = 0; i < index; i++)
		top += ItemAt(i)->Height() + 1;
	return BRect(Bounds().left, top, Bounds().right, top + item->Height());
}

void
BListView::InvalidateItem(int32 index)
{
	BRect frame = ItemFrame(index);
	if (frame.IsValid())
		Invalidate(frame);
}

void
BListView::ScrollToSelection()
{
	BRect frame = ItemFrame(CurrentSelection());
	if (!frame.IsValid())
		return;
	// Scrolls no further than needed: a row above the view lands at its top, one below at its
	// bottom. With a bounds height of 99 and a row ending at 143, the new top is 44.
	BRect bounds = Bounds();
	if (frame.top < bounds.top)
		ScrollTo(BPoint(bounds.left, frame.top));
	else if (frame.bottom > bounds.bottom)
		ScrollTo(BPoint(bounds.left, frame.bottom - bounds.Height()));
}

void
BListView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	BFont applied;
	GetFont(&applied);
	// Row heights depend on the font, so all are measured again before the scroll position is
	// checked.
	for (int32 i = 0; i < CountItems(); i++)
		ItemAt(i)->Update(this, &applied);
	ClampScroll();
	Invalidate();
}

void
BListView::AttachedToWindow()
{
	BView::AttachedToWindow();
	// A target set before attaching is kept; otherwise messages go to the window.
	if (!HasTarget())
		SetTarget(Window());
}

void
BListView::Draw(BRect updateRect)
{
	for (int32 i = 0; i < CountItems(); i++) {
		BRect frame = ItemFrame(i);
		// Frames only go downwards, so no later row can need drawing.
		if (frame.top > updateRect.bottom)
			break;
		if (frame.Intersects(updateRect))
			ItemAt(i)->DrawItem(this, frame, true);
	}
}

void
BListView::MouseDown(BPoint where)
{
	if (Flags() & B_NAVIGABLE)
		MakeFocus(true);
	int32 index = IndexOf(where);
	if (index < 0)
		return;
	int32 clicks = 1;
	if (Window() && Window()->CurrentMessage())
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
	// Must be read before Select(), which would make it true for any row. A double click thus
	// invokes only a row that was already selected.
	bool again = IsItemSelected(index);
	Select(index);
	// A double click invokes the row it selected.
	if (clicks >= 2 && again)
		Invoke();
}

void
BListView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1 || IsEmpty()) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 selected = CurrentSelection();
	switch (bytes[0]) {
		// With nothing selected, Up starts at the last row and Down at the first (-1 + 1 = 0).
		case B_UP_ARROW: MoveSelection(selected < 0 ? CountItems() - 1 : selected - 1); break;
		case B_DOWN_ARROW: MoveSelection(selected + 1); break;
		case B_HOME: MoveSelection(0); break;
		case B_END: MoveSelection(CountItems() - 1); break;
		case B_ENTER:
			if (selected >= 0)
				Invoke();
			break;
		default: BView::KeyDown(bytes, numBytes);
	}
}

void
BListView::FrameResized(float newWidth, float newHeight)
{
	BView::FrameResized(newWidth, newHeight);
	ClampScroll();
}

void
BListView::MoveSelection(int32 index)
{
	// Stepping past either end is ignored, so the arrow keys stop there instead of wrapping.
	if (index < 0 || index >= CountItems())
		return;
	Select(index);
	ScrollToSelection();
}

float
BListView::ContentHeight() const
{
	float height = 0;
	for (int32 i = 0; i < CountItems(); i++)
		height += ItemAt(i)->Height() + 1;
	return height;
}

// Scrolls back up when rows were removed or the view grew, so no empty space
// is left below the last row while rows sit above the top.
void
BListView::ClampScroll()
{
	BRect bounds = Bounds();
	// Bounds are inclusive, so a height of 99 shows 100 pixels. Ten rows of height 17 fill 180, so
	// the top may be at most 80; content shorter than the view gives 0.
	float maxTop = std::max(0.0f, ContentHeight() - (bounds.Height() + 1));
	if (bounds.top > maxTop)
		ScrollTo(BPoint(bounds.left, std::floor(maxTop)));
}
