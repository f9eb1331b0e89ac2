// CLVEasyItem: a row whose cells hold text. Each cell keeps its own copy of
// its text; a cell set with truncate shows its text cut with "..." to the
// column's current width.
#ifndef _CLV_EASY_ITEM_H
#define _CLV_EASY_ITEM_H

#include <CLVListItem.h>

#include <string>
#include <vector>

class CLVEasyItem : public CLVListItem {
public:
	CLVEasyItem(uint32 level = 0, bool superitem = false, bool expanded = false,
		float minHeight = 0.0);
	~CLVEasyItem() override;

	virtual void SetColumnContent(int columnIndex, const char* text, bool truncate = true,
		bool rightJustify = false);
	// The cell's full text, or NULL for a cell never set.
	const char* GetColumnContentText(int columnIndex);

	void DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex,
		bool complete) override;
	void ColumnWidthChanged(int32 columnIndex, float columnWidth, ColumnListView* view) override;

private:
	struct Cell;
	std::vector<Cell>* fCells;
};

#endif
