#include "failedRowLook.h"

#include <Font.h>
#include <String.h>
#include <View.h>

#include <algorithm>
#include <cmath>

namespace {

// Dark red: 9.9:1 against the list's white, 4.8:1 against the selected
// row's grey (180), above the 4.5:1 that text needs.
const rgb_color kErrorColor = {139, 0, 0, 255};
const float kCellPadding = 4;
const float kMarkWidth = 11;  // the warning triangle, and a gap after it
const float kMarkGap = 4;

}  // namespace

void
failedRowLook::drawCell(BView* owner, BRect cell, int32 columnIndex, const char* text,
	rgb_color background)
{
	owner->SetHighColor(background);
	owner->FillRect(cell);
	float left = cell.left + kCellPadding;
	if (columnIndex == 0) {
		DrawWarningMark(owner, cell, background);
		left += kMarkWidth + kMarkGap;
	}
	if (text == NULL || text[0] == '\0')
		return;
	BFont font;
	owner->GetFont(&font);
	BString shown(text);
	font.TruncateString(&shown, B_TRUNCATE_END, cell.right + 1 - kCellPadding - left);
	font_height height;
	font.GetHeight(&height);
	float baseline =
		std::floor(cell.top + (cell.Height() + 1 + height.ascent - height.descent) / 2);
	owner->SetHighColor(kErrorColor);
	owner->SetLowColor(background);
	owner->DrawString(shown.String(), BPoint(left, baseline));
}

void
failedRowLook::DrawWarningMark(BView* owner, BRect cell, rgb_color background)
{
	float size = std::min(kMarkWidth, cell.Height() - 3);
	float left = cell.left + kCellPadding;
	float top = std::floor(cell.top + (cell.Height() - size) / 2);
	float middle = left + std::floor(size / 2);
	owner->SetHighColor(kErrorColor);
	owner->FillTriangle(BPoint(middle, top), BPoint(left, top + size),
		BPoint(left + 2 * std::floor(size / 2), top + size));
	owner->SetHighColor(background);
	owner->StrokeLine(BPoint(middle, top + 3), BPoint(middle, top + size - 4));
	owner->StrokeLine(BPoint(middle, top + size - 2), BPoint(middle, top + size - 2));
}
