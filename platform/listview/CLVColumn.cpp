/*
 * Keeps a column's label, flags and width, and has the list lay out again when the width really
 * changes.
 */
#include <CLVColumn.h>

#include <ColumnListView.h>

#include <algorithm>

CLVColumn::CLVColumn(const char* label, float width, uint32 flags, float minWidth)
	: fLabel(label),
	  fFlags(flags),
	  fWidth(std::max(width, minWidth)),
	  fMinWidth(minWidth)
{
}

CLVColumn::~CLVColumn()
{
}

const char*
CLVColumn::GetLabel() const
{
	return fLabel.String();
}

uint32
CLVColumn::Flags() const
{
	return fFlags;
}

float
CLVColumn::Width() const
{
	return fWidth;
}

float
CLVColumn::MinWidth() const
{
	return fMinWidth;
}

void
CLVColumn::SetWidth(float width)
{
	width = std::max(width, fMinWidth);
	// Compared after clamping: with a minimum of 50, going from 50 to 30 gives 50 again and causes
	// no layout.
	if (width == fWidth)
		return;
	fWidth = width;
	if (fParent)
		fParent->LayoutColumns();
}

float
CLVColumn::Left() const
{
	return fLeft;
}

ColumnListView*
CLVColumn::GetParent() const
{
	return fParent;
}
