/*
 * Implements a list row whose cells are plain text, optionally cut to the column or set against
 * its right edge. Each cell keeps the full text beside the shown text and the width that was cut
 * for, so drawing measures again only when the width differs. SetColumnContent and Update reset
 * that record, while ColumnWidthChanged renews the cut at once.
 */
#include <CLVEasyItem.h>

#include <ColumnListView.h>
#include <Font.h>
#include <View.h>

#include <cmath>

namespace {

const float kCellPadding = 4;

float
TextWidth(float columnWidth)
{
	return columnWidth - 2 * kCellPadding;
}

}  // namespace

CLVEasyItem::CLVEasyItem(uint32 level, bool superitem, bool expanded, float minHeight)
	: CLVListItem(level, superitem, expanded, minHeight)
{
}

CLVEasyItem::~CLVEasyItem()
{
}

void
CLVEasyItem::SetColumnContent(int columnIndex, const char* text, bool truncate, bool rightJustify)
{
	if (columnIndex < 0)
		return;
	if ((size_t)columnIndex >= fCells.size())
		fCells.resize(columnIndex + 1);
	// Taken only after the resize, which may move the cells. Columns skipped by the resize get
	// cells too; the set flag marks those that were given content.
	Cell& cell = fCells[columnIndex];
	cell.text = text ? text : "";
	cell.shown = cell.text;
	cell.shownFor = -1;
	cell.truncate = truncate;
	cell.rightJustify = rightJustify;
	cell.set = true;
}

const char*
CLVEasyItem::GetColumnContentText(int columnIndex)
{
	Cell* cell = CellAt(columnIndex);
	// Points into the cell's own string, so it may not outlive the next SetColumnContent on this
	// item.
	return cell ? cell->text.c_str() : NULL;
}

const char*
CLVEasyItem::GetColumnDisplayText(int columnIndex)
{
	Cell* cell = CellAt(columnIndex);
	return cell ? cell->shown.c_str() : NULL;
}

void
CLVEasyItem::DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex, bool)
{
	owner->SetHighColor(BackgroundColor(owner));
	owner->FillRect(itemColumnRect);
	Cell* cell = CellAt(columnIndex);
	if (!cell || cell->text.empty())
		return;
	BFont font;
	owner->GetFont(&font);
	// The inclusive rectangle is one short of the column's width: 0 to 59 is 60 pixels.
	float columnWidth = itemColumnRect.Width() + 1;
	if (cell->truncate && cell->shownFor != TextWidth(columnWidth))
		Cut(cell, font, columnWidth);
	font_height height;
	font.GetHeight(&height);
	float baseline = std::floor(
		itemColumnRect.top + (itemColumnRect.Height() + 1 + height.ascent - height.descent) / 2);
	float x = itemColumnRect.left + kCellPadding;
	// Uses the shown text's width, so the cut has to come first.
	if (cell->rightJustify)
		x = itemColumnRect.right - kCellPadding - font.StringWidth(cell->shown.c_str());
	owner->SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
	owner->SetLowColor(BackgroundColor(owner));
	owner->DrawString(cell->shown.c_str(), BPoint(x, baseline));
}

void
CLVEasyItem::ColumnWidthChanged(int32 columnIndex, float columnWidth, ColumnListView* view)
{
	Cell* cell = CellAt(columnIndex);
	if (!cell || !cell->truncate)
		return;
	BFont font;
	view->GetFont(&font);
	Cut(cell, font, columnWidth);
}

void
CLVEasyItem::Update(BView* owner, const BFont* font)
{
	CLVListItem::Update(owner, font);
	// Cuts made with the old font no longer fit, so the full text is put back until the next cut.
	for (Cell& cell : fCells) {
		cell.shown = cell.text;
		cell.shownFor = -1;
	}
}

CLVEasyItem::Cell*
CLVEasyItem::CellAt(int columnIndex)
{
	if (columnIndex < 0 || (size_t)columnIndex >= fCells.size() || !fCells[columnIndex].set)
		return NULL;
	return &fCells[columnIndex];
}

void
CLVEasyItem::Cut(Cell* cell, const BFont& font, float columnWidth)
{
	// Starts from the full text, so a widened column regains letters lost to an earlier cut.
	BString text(cell->text.c_str());
	font.TruncateString(&text, B_TRUNCATE_END, TextWidth(columnWidth));
	cell->shown = text.String();
	cell->shownFor = TextWidth(columnWidth);
}
