/*
 * Draws the column headers and turns mouse drags on them into width and order changes in the list.
 * MouseDown picks the mode and remembers the column and the grab point, MouseMoved acts on them,
 * and MouseUp applies the last position before going idle. The list holds the columns and their
 * order; display positions are looked up when needed, because a move changes them, while the
 * dragged column is remembered by its index.
 */
#include <CLVColumnLabelView.h>

#include <CLVColumn.h>
#include <ColumnListView.h>

#include <cmath>
#include <cstdlib>

namespace {

// Kept free on both sides of a label, so a column 60 wide has 52 pixels for its text.
const float kLabelPadding = 4;
// A press becomes a move only after the pointer went this far sideways, so
// a plain click on a header changes nothing.
const float kMoveThreshold = 4;

}  // namespace

CLVColumnLabelView::CLVColumnLabelView(BRect frame, ColumnListView* list, const BFont* font)
	: BView(frame, "column labels", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW),
	  fList(list)
{
	SetFont(font);
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
}

CLVColumnLabelView::~CLVColumnLabelView()
{
}

float
CLVColumnLabelView::HeightFor(const BFont* font)
{
	font_height height;
	font->GetHeight(&height);
	return std::ceil(height.ascent + height.descent + height.leading) + 4;
}

void
CLVColumnLabelView::Draw(BRect)
{
	BRect bounds = Bounds();
	// With no columns this makes the empty label below start exactly at the left bound.
	float right = bounds.left - 1;
	for (int32 i = 0; i < fList->CountColumns(); i++) {
		int32 index = fList->ColumnAtDisplay(i);
		CLVColumn* column = fList->ColumnAt(index);
		// BRect edges are inclusive, hence the -1: a column at 0 with width 40 covers pixels 0 to
		// 39.
		BRect frame(column->Left(), bounds.top, column->Left() + column->Width() - 1,
			bounds.bottom);
		DrawLabel(column, frame, fMode == kMoving && index == fColumn);
		right = frame.right;
	}
	// The rest of the strip past the last column: an empty label.
	if (right < bounds.right)
		DrawBevel(BRect(right + 1, bounds.top, bounds.right, bounds.bottom), false);
}

BString
CLVColumnLabelView::ShownLabel(const CLVColumn* column) const
{
	BString label(column->GetLabel());
	if (column->Flags() & CLV_HEADER_TRUNCATE) {
		BFont font;
		GetFont(&font);
		font.TruncateString(&label, B_TRUNCATE_END, column->Width() - 2 * kLabelPadding);
	}
	return label;
}

void
CLVColumnLabelView::DrawLabel(CLVColumn* column, BRect frame, bool pressed)
{
	DrawBevel(frame, pressed);
	BString label = ShownLabel(column);
	BFont font;
	GetFont(&font);
	font_height height;
	font.GetHeight(&height);
	// Centres ascent plus descent in the frame. For a top of 0, 20 pixel rows, ascent 11 and
	// descent 3, the baseline is (20 + 11 - 3) / 2 = 14, so the text spans 3 to 17.
	float baseline =
		std::floor(frame.top + (frame.Height() + 1 + height.ascent - height.descent) / 2);
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	// Text edges are blended towards the low colour, so it has to equal the fill DrawBevel just
	// used.
	SetLowColor(pressed ? tint_color(ViewColor(), B_DARKEN_1_TINT) : ViewColor());
	DrawString(label.String(), BPoint(frame.left + kLabelPadding, baseline));
}

void
CLVColumnLabelView::DrawBevel(BRect frame, bool pressed)
{
	rgb_color panel = ViewColor();
	SetHighColor(pressed ? tint_color(panel, B_DARKEN_1_TINT) : panel);
	FillRect(frame);
	rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
	rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
	rgb_color dark = tint_color(panel, B_DARKEN_4_TINT);
	BeginLineArray(4);
	AddLine(frame.LeftBottom(), frame.LeftTop(), pressed ? shadow : light);
	AddLine(frame.LeftTop(), frame.RightTop(), pressed ? shadow : light);
	AddLine(frame.RightTop(), frame.RightBottom(), dark);
	AddLine(frame.RightBottom(), frame.LeftBottom(), shadow);
	EndLineArray();
}

int32
CLVColumnLabelView::EdgeAt(float x) const
{
	for (int32 i = 0; i < fList->CountColumns(); i++) {
		CLVColumn* column = fList->ColumnAt(fList->ColumnAtDisplay(i));
		float edge = column->Left() + column->Width() - 1;
		// A column at 0 with width 40 has its edge at 39 and is grabbed from 36 to 42, which
		// includes the first pixels of the next label. Where two grab zones overlap, the column
		// displayed first wins.
		if (std::fabs(x - edge) <= kEdgeGrab && !(column->Flags() & CLV_NOT_RESIZABLE))
			return i;
	}
	return -1;
}

int32
CLVColumnLabelView::LabelAt(float x) const
{
	for (int32 i = 0; i < fList->CountColumns(); i++) {
		CLVColumn* column = fList->ColumnAt(fList->ColumnAtDisplay(i));
		if (x >= column->Left() && x < column->Left() + column->Width())
			return i;
	}
	return -1;
}

void
CLVColumnLabelView::MouseDown(BPoint where)
{
	// The edge is tried before the label because the grab zone lies over labels. A column that
	// cannot be resized is skipped by EdgeAt, so a press there counts as a press on the label.
	int32 position = EdgeAt(where.x);
	fMode = kResizing;
	if (position < 0) {
		position = LabelAt(where.x);
		fMode = kPressed;
	}
	if (position < 0) {
		fMode = kIdle;
		return;
	}
	fColumn = fList->ColumnAtDisplay(position);
	fGrabX = where.x;
	fGrabWidth = fList->ColumnAt(fColumn)->Width();
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void
CLVColumnLabelView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	switch (fMode) {
		// Measured from the start of the drag, not from the last event, so clamping at the minimum
		// width does not add up: the edge meets the pointer again when it comes back.
		case kResizing: fList->ColumnAt(fColumn)->SetWidth(fGrabWidth + where.x - fGrabX); break;
		case kPressed:
			if (std::fabs(where.x - fGrabX) < kMoveThreshold
				|| (fList->ColumnAt(fColumn)->Flags() & CLV_NOT_MOVABLE))
				break;
			fMode = kMoving;
			Invalidate();
			FollowMove(where.x);
			break;
		case kMoving: FollowMove(where.x); break;
		case kIdle: break;
	}
}

void
CLVColumnLabelView::MouseUp(BPoint where)
{
	// This can still turn a press into a move, so the mode is tested only afterwards.
	MouseMoved(where, B_INSIDE_VIEW, NULL);
	if (fMode == kMoving)
		Invalidate();
	fMode = kIdle;
}

// The moved column trades places with a neighbour whose middle the pointer
// has passed, one neighbour at a time, until it sits under the pointer.
void
CLVColumnLabelView::FollowMove(float x)
{
	for (;;) {
		// Looked up again on each pass, since MoveColumn changes the position. Take a column of
		// width 40 at 0, a right neighbour of width 100 at 40, and x = 90: the neighbour's middle
		// is 90, so they trade places. Its middle is then 50, x is not left of that, and the
		// column does not jump back.
		int32 position = fList->IndexOfDisplayed(fColumn);
		CLVColumn* left = fList->ColumnAt(fList->ColumnAtDisplay(position - 1));
		CLVColumn* right = fList->ColumnAt(fList->ColumnAtDisplay(position + 1));
		if (left && x < left->Left() + left->Width() / 2)
			fList->MoveColumn(position, position - 1);
		else if (right && x >= right->Left() + right->Width() / 2)
			fList->MoveColumn(position, position + 1);
		else
			return;
	}
}
