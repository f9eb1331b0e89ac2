// CLVListItem: a row of a ColumnListView, drawn column by column.
#ifndef _CLV_LIST_ITEM_H
#define _CLV_LIST_ITEM_H

#include <GraphicsDefs.h>
#include <ListItem.h>

class ColumnListView;

class CLVListItem : public BListItem {
public:
	CLVListItem(uint32 level = 0, bool superitem = false, bool expanded = false,
		float minHeight = 0.0);
	~CLVListItem() override;

	// Draws the cell of one column (columnIndex counts columns as added,
	// whatever their display order) into itemColumnRect of owner.
	virtual void DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex,
		bool complete) = 0;
	// Told when a column's width changes (columns with the width-change flag).
	virtual void ColumnWidthChanged(int32 columnIndex, float columnWidth, ColumnListView* view);

	void DrawItem(BView* owner, BRect itemRect, bool complete = false) override;
	void Update(BView* owner, const BFont* font) override;

	// The colour the row's cells are filled with in owner: the list's own
	// colour, darkened while the row is selected.
	rgb_color BackgroundColor(BView* owner) const;

	bool IsSuperItem() const { return fSuperItem; }
	float MinHeight() const { return fMinHeight; }

private:
	bool fSuperItem;
	float fMinHeight;
};

#endif
