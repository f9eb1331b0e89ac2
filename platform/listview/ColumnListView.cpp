/*
 * Builds the container, header strip and list as one unit and keeps the columns in two orders: as
 * added, which gives the index rows use, and as displayed. Adding, reordering and moving columns
 * all end in LayoutColumns, which derives each left edge from the display order and redraws. That
 * order must hold each column index once, because layout and drawing index fColumns with it
 * unchecked.
 */
#include <ColumnListView.h>

#include <BetterScrollView.h>
#include <CLVColumnLabelView.h>
#include <CLVListItem.h>

#include <algorithm>

namespace {

// The frame holds the header strip on top and the rows below it; the
// container's border lies around it.
BRect
HeaderFrame(BRect frame, border_style border, const BFont* font)
{
	float inset = BetterScrollView::BorderSize(border);
	return BRect(inset, inset, inset + frame.Width(), inset + CLVColumnLabelView::HeightFor(font));
}

BRect
ListFrame(BRect frame, border_style border, const BFont* font)
{
	float inset = BetterScrollView::BorderSize(border);
	// The strip takes its height from the rows, not from outside the frame: with inset 0, a frame
	// height of 200 and a strip height of 20, the strip covers 0 to 20 and the list 21 to 200.
	return BRect(inset, HeaderFrame(frame, border, font).bottom + 1, inset + frame.Width(),
		inset + frame.Height());
}

BRect
ContainerFrame(BRect frame, border_style border)
{
	float inset = BetterScrollView::BorderSize(border);
	// Grown by the same inset the two frames above start at, so header and rows land exactly on
	// the caller's frame.
	return frame.InsetByCopy(-inset, -inset);
}

}  // namespace

ColumnListView::ColumnListView(BRect frame, BView** containerView, const char* name,
	uint32 resizingMode, uint32 flags, list_view_type type, bool, bool, bool, bool,
	border_style border, const BFont* labelFont)
	: BListView(ListFrame(frame, border, labelFont), name, type, B_FOLLOW_ALL, flags)
{
	fHeader = new CLVColumnLabelView(HeaderFrame(frame, border, labelFont), this, labelFont);
	fContainer = new BetterScrollView(ContainerFrame(frame, border), NULL, this, resizingMode,
		B_WILL_DRAW | B_FRAME_EVENTS, border);
	fContainer->AddChild(fHeader);
	if (containerView)
		*containerView = fContainer;
}

// The header cannot draw without the list, so it goes with it, whether the
// list is destroyed with its container or alone.
ColumnListView::~ColumnListView()
{
	delete fHeader;
	if (fContainer->Target() == this)
		fContainer->_TargetGone();
	for (CLVColumn* column : fColumns)
		delete column;
}

bool
ColumnListView::AddColumn(CLVColumn* column)
{
	// A column with a parent belongs to another list or is already here; taking it would have it
	// deleted twice.
	if (!column || column->fParent)
		return false;
	column->fParent = this;
	fDisplayOrder.push_back(fColumns.size());
	fColumns.push_back(column);
	// No laid-out column has a left edge of -1, so the LayoutColumns call below tells the rows
	// about a flagged new column.
	fToldLayout.emplace_back(-1, -1);
	LayoutColumns();
	return true;
}

int32
ColumnListView::CountColumns() const
{
	return fColumns.size();
}

CLVColumn*
ColumnListView::ColumnAt(int32 index) const
{
	if (index < 0 || index >= CountColumns())
		return NULL;
	return fColumns[index];
}

int32
ColumnListView::IndexOfColumn(CLVColumn* column) const
{
	auto found = std::find(fColumns.begin(), fColumns.end(), column);
	return found == fColumns.end() ? -1 : found - fColumns.begin();
}

bool
ColumnListView::SetDisplayOrder(const int32* order)
{
	// Reads CountColumns() entries, so order must hold at least that many. Sorted, they must read
	// 0, 1, 2 and so on: {2, 0, 1} passes, {0, 0, 2} fails at position 1 and the old order stays.
	std::vector<int32> wanted(order, order + CountColumns());
	std::vector<int32> sorted = wanted;
	std::sort(sorted.begin(), sorted.end());
	for (int32 i = 0; i < CountColumns(); i++) {
		if (sorted[i] != i)
			return false;
	}
	fDisplayOrder = wanted;
	LayoutColumns();
	return true;
}

void
ColumnListView::GetDisplayOrder(int32* order) const
{
	std::copy(fDisplayOrder.begin(), fDisplayOrder.end(), order);
}

int32
ColumnListView::ColumnAtDisplay(int32 displayIndex) const
{
	if (displayIndex < 0 || displayIndex >= CountColumns())
		return -1;
	return fDisplayOrder[displayIndex];
}

int32
ColumnListView::IndexOfDisplayed(int32 columnIndex) const
{
	auto found = std::find(fDisplayOrder.begin(), fDisplayOrder.end(), columnIndex);
	return found == fDisplayOrder.end() ? -1 : found - fDisplayOrder.begin();
}

BetterScrollView*
ColumnListView::Container() const
{
	return fContainer;
}

void
ColumnListView::MakeFocus(bool focus)
{
	BListView::MakeFocus(focus);
	// The container shows the focus in its border.
	fContainer->Invalidate();
}

void
ColumnListView::MoveColumn(int32 from, int32 to)
{
	// The target position counts after the removal: moving 0 to 2 in {0, 1, 2} leaves {1, 2}, then
	// gives {1, 2, 0}. Both positions must be valid, as nothing checks them here.
	int32 index = fDisplayOrder[from];
	fDisplayOrder.erase(fDisplayOrder.begin() + from);
	fDisplayOrder.insert(fDisplayOrder.begin() + to, index);
	LayoutColumns();
}

void
ColumnListView::LayoutColumns()
{
	float left = 0;
	for (int32 index : fDisplayOrder) {
		fColumns[index]->fLeft = left;
		left += fColumns[index]->Width();
	}
	for (int32 index = 0; index < CountColumns(); index++) {
		CLVColumn* column = fColumns[index];
		std::pair<float, float> layout(column->Left(), column->Width());
		if (!(column->Flags() & CLV_TELL_ITEMS_WIDTH) || fToldLayout[index] == layout)
			continue;
		// Stored before the rows are told, so a layout started from within ColumnWidthChanged does
		// not tell them the same thing again.
		fToldLayout[index] = layout;
		for (int32 i = 0; i < CountItems(); i++) {
			if (CLVListItem* item = dynamic_cast<CLVListItem*>(ItemAt(i)))
				item->ColumnWidthChanged(index, column->Width(), this);
		}
	}
	fHeader->Invalidate();
	Invalidate();
}
