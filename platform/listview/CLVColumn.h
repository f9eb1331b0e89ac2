// CLVColumn: one column of a ColumnListView: its header label, its width and
// how the user may change it. The list owns the columns added to it.
#ifndef _CLV_COLUMN_H
#define _CLV_COLUMN_H

#include <String.h>
#include <SupportDefs.h>

class ColumnListView;

// Column flags; combine with "|".
enum {
	// The user cannot drag the header sideways to move the column.
	CLV_NOT_MOVABLE = 0x00000001,
	// The user cannot drag the header's right edge to resize the column.
	CLV_NOT_RESIZABLE = 0x00000002,
	// A label wider than the column is cut short with "...".
	CLV_HEADER_TRUNCATE = 0x00000400,
	// The rows are told (CLVListItem::ColumnWidthChanged) when the column's
	// width or position changes.
	CLV_TELL_ITEMS_WIDTH = 0x00000800,
};

class CLVColumn {
public:
	// A width below minWidth is raised to minWidth.
	CLVColumn(const char* label, float width = 20.0, uint32 flags = 0, float minWidth = 0.0);
	virtual ~CLVColumn();

	const char* GetLabel() const;
	uint32 Flags() const;
	// Widths are in pixels: a column of width 40 covers 40 pixel columns.
	float Width() const;
	float MinWidth() const;
	// Never below MinWidth(); the list lays out and redraws its columns.
	virtual void SetWidth(float width);
	// The column's left edge in the list for the current order (0 until it
	// joins a list).
	float Left() const;
	ColumnListView* GetParent() const;

	CLVColumn(const CLVColumn&) = delete;
	CLVColumn& operator=(const CLVColumn&) = delete;

private:
	friend class ColumnListView;

	BString fLabel;
	uint32 fFlags;
	float fWidth;
	float fMinWidth;
	float fLeft = 0;
	ColumnListView* fParent = nullptr;
};

#endif
