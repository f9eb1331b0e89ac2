// BListView: a vertical list of BListItems, one row per item, of which one
// can be selected.
//
// The list never owns its items: removing an item, emptying the list or
// destroying the list leaves every item alive for its creator to delete. An
// item's own flag (BListItem::IsSelected) is the selection. Rows are stacked
// from the top, each as tall as its item says (BListItem::Update sets that
// from the list's font when the item joins); rows past the bottom are cut off.
//
// Input: a click selects the row under the pointer and takes the keyboard
// focus; a double click on a row, or Enter while the list has the focus,
// invokes it: the invocation message goes to the target (the window, when no
// other was set) with "source" (the list), "index" (the selected row) and
// "when". Up and Down move the selection, Home and End go to the first and
// last row; the list scrolls so the selected row stays in view.
#ifndef _LIST_VIEW_H
#define _LIST_VIEW_H

#include <Invoker.h>
#include <List.h>
#include <View.h>

class BListItem;

enum list_view_type {
	B_SINGLE_SELECTION_LIST,
};

class BListView : public BView, public BInvoker {
public:
	BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	~BListView() override;

	// Items. Adding fails (false) for NULL, for an item already in the list
	// and for an index past the end.
	virtual bool AddItem(BListItem* item);
	virtual bool AddItem(BListItem* item, int32 index);
	// The removed item, or NULL when index is out of range.
	virtual BListItem* RemoveItem(int32 index);
	virtual bool RemoveItem(BListItem* item);
	virtual void MakeEmpty();
	BListItem* ItemAt(int32 index) const;
	BListItem* FirstItem() const;
	BListItem* LastItem() const;
	int32 IndexOf(BListItem* item) const;
	// The row under point (view coordinates), or -1.
	int32 IndexOf(BPoint point) const;
	int32 CountItems() const;
	bool IsEmpty() const;
	bool HasItem(BListItem* item) const;

	// Selection. CurrentSelection(n) is the index of the n-th selected row,
	// -1 when there is none.
	void Select(int32 index);
	void Deselect(int32 index);
	void DeselectAll();
	int32 CurrentSelection(int32 index = 0) const;
	bool IsItemSelected(int32 index) const;
	list_view_type ListType() const;
	// Called after the selection changed.
	virtual void SelectionChanged();
	// The list takes ownership of message (NULL: none). It is sent, as an
	// invocation is, after every change of the selection.
	void SetSelectionMessage(BMessage* message);
	BMessage* SelectionMessage() const;

	// The list takes ownership of message (NULL: rows are not invoked).
	// Without a target set (BInvoker::SetTarget), invocations go to the
	// window.
	void SetInvocationMessage(BMessage* message);
	BMessage* InvocationMessage() const;
	// Sends message (or the invocation message) with the fields above.
	status_t Invoke(BMessage* message = NULL) override;

	BRect ItemFrame(int32 index) const;
	void InvalidateItem(int32 index);
	void ScrollToSelection();

	// Rows are measured again (BListItem::Update) for the new font.
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	// The row's tooltip at that point, else the view's.
	bool GetToolTipAt(BPoint where, BString* text) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void FrameResized(float newWidth, float newHeight) override;

private:
	float ContentHeight() const;
	void ClampScroll();
	void MoveSelection(int32 index);
	// SelectionChanged, then the selection message.
	void TellSelectionChanged();

	BList fItems;
	list_view_type fType;
	BMessage* fSelectionMessage;
};

#endif
