// CLVColumnLabelView: the header strip of a ColumnListView, one bevelled
// label per column in display order. Dragging near a label's right edge
// resizes that column; dragging a label sideways moves its column, which
// trades places with a neighbour once the pointer passes the neighbour's
// middle. Pointer events are followed through the mouse event mask, so a
// drag goes on outside the strip until the button is released.
#ifndef _CLV_COLUMN_LABEL_VIEW_H
#define _CLV_COLUMN_LABEL_VIEW_H

#include <String.h>
#include <View.h>

class CLVColumn;
class ColumnListView;

class CLVColumnLabelView : public BView {
public:
	CLVColumnLabelView(BRect frame, ColumnListView* list, const BFont* font);
	~CLVColumnLabelView() override;

	// The strip's height (BRect height) for labels in font.
	static float HeightFor(const BFont* font);
	// How far from a label's right edge a press grabs the edge.
	static constexpr float kEdgeGrab = 3;

	// The label as the strip shows it: cut with "..." to the column's width
	// when the column has CLV_HEADER_TRUNCATE.
	BString ShownLabel(const CLVColumn* column) const;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;

private:
	enum Mode { kIdle, kResizing, kPressed, kMoving };

	void DrawLabel(CLVColumn* column, BRect frame, bool pressed);
	void DrawBevel(BRect frame, bool pressed);
	// The display position of the column whose edge is under x, or -1.
	int32 EdgeAt(float x) const;
	int32 LabelAt(float x) const;
	void FollowMove(float x);

	ColumnListView* fList;
	Mode fMode = kIdle;
	int32 fColumn = -1;    // the column index being resized or moved
	float fGrabX = 0;      // where the drag began
	float fGrabWidth = 0;  // the resized column's width then
};

#endif
