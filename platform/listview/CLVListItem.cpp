/*
 * Splits the drawing of a row among its columns: DrawItem walks the list's display order and hands
 * each cell's strip to DrawItemColumn, then fills what lies right of the last column.
 */
#include <CLVListItem.h>

#include <CLVColumn.h>
#include <ColumnListView.h>

#include <View.h>

#include <algorithm>

CLVListItem::CLVListItem(uint32 level, bool superitem, bool expanded, float minHeight)
	: BListItem(level, expanded),
	  fSuperItem(superitem),
	  fMinHeight(minHeight)
{
}

CLVListItem::~CLVListItem()
{
}

void
CLVListItem::ColumnWidthChanged(int32, float, ColumnListView*)
{
}

// Cells in display order, each given its column's strip of the row.
void
CLVListItem::DrawItem(BView* owner, BRect itemRect, bool complete)
{
	ColumnListView* list = dynamic_cast<ColumnListView*>(owner);
	if (!list) {
		DrawItemColumn(owner, itemRect, 0, complete);
		return;
	}
	// One left of the row, so a list with no columns still gets its whole row filled below.
	float right = itemRect.left - 1;
	for (int32 i = 0; i < list->CountColumns(); i++) {
		int32 index = list->ColumnAtDisplay(i);
		CLVColumn* column = list->ColumnAt(index);
		// Edges are inclusive: left 0 and width 100 cover 0 to 99, and the next column starts at
		// 100.
		BRect cell(column->Left(), itemRect.top, column->Left() + column->Width() - 1,
			itemRect.bottom);
		DrawItemColumn(owner, cell, index, complete);
		right = cell.right;
	}
	if (right < itemRect.right) {
		owner->SetHighColor(BackgroundColor(owner));
		owner->FillRect(BRect(right + 1, itemRect.top, itemRect.right, itemRect.bottom));
	}
}

void
CLVListItem::Update(BView* owner, const BFont* font)
{
	// The base call sets the height from the font, so the minimum must be applied after it.
	BListItem::Update(owner, font);
	SetHeight(std::max(Height(), fMinHeight));
}

rgb_color
CLVListItem::BackgroundColor(BView* owner) const
{
	rgb_color color = owner->ViewColor();
	return IsSelected() ? tint_color(color, B_HIGHLIGHT_BACKGROUND_TINT) : color;
}
