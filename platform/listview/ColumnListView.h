// ColumnListView: a list view whose rows are cut into columns, under a
// header strip with one label per column.
//
// How it fits together: the frame given to the constructor holds the header
// strip (CLVColumnLabelView) at the top and the list's rows below it. The
// constructor builds a BetterScrollView (the container) around that frame,
// larger by its border on every side, holding the strip and the list, and
// hands it back. The caller adds the
// container, not the list, to its view. The list keeps its columns in the
// order added (the column index the rows use) and, separately, in display
// order; each column knows its left edge for that order. A CLVListItem draws
// itself cell by cell from those edges.
//
// The user drags a header's right edge to resize that column (never below
// its minimum width) and drags a header sideways to move the column; a
// click on a header does not sort. Rows stay in the order they were added,
// and the list never owns them (see BListView); it owns its columns.
#ifndef _COLUMN_LIST_VIEW_H
#define _COLUMN_LIST_VIEW_H

#include <CLVColumn.h>
#include <Font.h>
#include <ListView.h>

#include <vector>

class BetterScrollView;
class CLVColumnLabelView;

class ColumnListView : public BListView {
public:
	// frame: where the header and the rows go, in the coordinates of the
	// container's future parent. *containerView receives the container. resizingMode is the
	// container's, flags the list's. The kit has no scroll bars and no
	// outline of rows: horizontal, vertical, scrollViewCorner and
	// hierarchical are taken for the classic signature and ignored. Rows
	// and columns past the edges are cut off; the keyboard scrolls the rows
	// to keep the selected one in view.
	ColumnListView(BRect frame, BView** containerView, const char* name = NULL,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE,
		list_view_type type = B_SINGLE_SELECTION_LIST, bool hierarchical = false,
		bool horizontal = false, bool vertical = false, bool scrollViewCorner = false,
		border_style border = B_NO_BORDER, const BFont* labelFont = be_plain_font);
	~ColumnListView() override;

	// Appends a column (last in display order); the list takes ownership.
	// False for NULL or a column already in a list.
	bool AddColumn(CLVColumn* column);
	int32 CountColumns() const;
	CLVColumn* ColumnAt(int32 index) const;
	int32 IndexOfColumn(CLVColumn* column) const;
	// order[i] is the index of the column shown at position i. Setting
	// fails (false) unless order holds every column index once.
	bool SetDisplayOrder(const int32* order);
	void GetDisplayOrder(int32* order) const;
	// The column index shown at position displayIndex, or -1.
	int32 ColumnAtDisplay(int32 displayIndex) const;

	BetterScrollView* Container() const;

	void MakeFocus(bool focus = true) override;

private:
	friend class CLVColumn;
	friend class CLVColumnLabelView;

	// Recomputes the columns' left edges, tells the rows of every flagged
	// column whose edge or width changed, and redraws header and rows.
	void LayoutColumns();
	// Moves the column at display position from to position to.
	void MoveColumn(int32 from, int32 to);
	// The display position of the column with that index, or -1.
	int32 IndexOfDisplayed(int32 columnIndex) const;

	std::vector<CLVColumn*> fColumns;
	std::vector<int32> fDisplayOrder;
	// What the rows were last told, per column: left edge and width.
	std::vector<std::pair<float, float>> fToldLayout;
	CLVColumnLabelView* fHeader;
	BetterScrollView* fContainer;
};

#endif
