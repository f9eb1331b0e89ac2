/*
 * Wraps a target view, draws the border around it and owns it for as long as it stays a child.
 * Draw reads the target's focus and the window's active state afresh, so a focus change shows only
 * once this view is redrawn. _TargetGone clears the shared target pointer, which keeps Draw and
 * the destructor from using a view that is already destroyed.
 */
#include <BetterScrollView.h>

#include <Window.h>

BetterScrollView::BetterScrollView(BRect frame, const char* name, BView* target,
	uint32 resizingMode, uint32 flags, border_style border)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW),
	  fTarget(target),
	  fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(target);
}

// The target goes first, so it may still reach this view while it goes.
BetterScrollView::~BetterScrollView()
{
	// A target that now has another parent, or none, is not deleted here.
	if (fTarget && fTarget->Parent() == this)
		delete fTarget;
}

void
BetterScrollView::_TargetGone()
{
	fTarget = nullptr;
}

BView*
BetterScrollView::Target() const
{
	return fTarget;
}

border_style
BetterScrollView::Border() const
{
	return fBorder;
}

float
BetterScrollView::BorderSize(border_style border)
{
	// These match the lines Draw strokes: two nested ones for the fancy border, one for the plain.
	switch (border) {
		case B_FANCY_BORDER: return 2;
		case B_PLAIN_BORDER: return 1;
		default: return 0;
	}
}

void
BetterScrollView::Draw(BRect)
{
	if (fBorder == B_NO_BORDER)
		return;
	bool focus = fTarget && fTarget->IsFocus() && Window() && Window()->IsActive();
	BRect r = Bounds();
	rgb_color panel = ViewColor();
	rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
	rgb_color dark = tint_color(panel, B_DARKEN_4_TINT);
	rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
	if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(focus ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : dark);
		StrokeRect(r);
		return;
	}
	// Etched: the outer line is lit from the top left, the inner line sunk.
	BeginLineArray(8);
	AddLine(r.LeftBottom(), r.LeftTop(), shadow);
	AddLine(r.LeftTop(), r.RightTop(), shadow);
	// Starting one pixel down leaves the top right corner in the shadow colour.
	AddLine(BPoint(r.right, r.top + 1), r.RightBottom(), light);
	AddLine(r.RightBottom(), BPoint(r.left + 1, r.bottom), light);
	r.InsetBy(1, 1);
	rgb_color inner = focus ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : dark;
	rgb_color innerLit = focus ? inner : panel;
	AddLine(r.LeftBottom(), r.LeftTop(), inner);
	AddLine(r.LeftTop(), r.RightTop(), inner);
	AddLine(BPoint(r.right, r.top + 1), r.RightBottom(), innerLit);
	AddLine(r.RightBottom(), BPoint(r.left + 1, r.bottom), innerLit);
	EndLineArray();
}
