// CLVEasyItem: a row whose cells hold text. Each cell keeps its own copy of
// its text; a cell set with truncate shows its text cut with "..." to the
// column's current width, cut again whenever that width changes.
#ifndef _CLV_EASY_ITEM_H
#define _CLV_EASY_ITEM_H

#include <CLVListItem.h>

#include <string>
#include <vector>

class BFont;

class CLVEasyItem : public CLVListItem {
public:
	CLVEasyItem(uint32 level = 0, bool superitem = false, bool expanded = false,
		float minHeight = 0.0);
	~CLVEasyItem() override;

	// NULL or an empty text leaves the cell blank.
	virtual void SetColumnContent(int columnIndex, const char* text, bool truncate = true,
		bool rightJustify = false);
	// The cell's full text, or NULL for a cell never set.
	const char* GetColumnContentText(int columnIndex);
	// The text the cell shows: cut to its column's width when it truncates
	// (as of the last drawing or width change), else the full text; NULL
	// for a cell never set.
	const char* GetColumnDisplayText(int columnIndex);

	void DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex,
		bool complete) override;
	void ColumnWidthChanged(int32 columnIndex, float columnWidth, ColumnListView* view) override;
	// A new font: every cut is made again when next drawn.
	void Update(BView* owner, const BFont* font) override;

private:
	struct Cell {
		std::string text;
		std::string shown;
		float shownFor = -1;  // the text width shown was cut for
		bool truncate = false;
		bool rightJustify = false;
		bool set = false;
	};

	Cell* CellAt(int columnIndex);
	static void Cut(Cell* cell, const BFont& font, float columnWidth);

	std::vector<Cell> fCells;
};

#endif
