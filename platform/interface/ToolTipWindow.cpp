#include <ToolTipWindow.h>

#include <StringView.h>

#include <DisplayBackend.h>

#include <algorithm>
#include <cmath>

static const float kMargin = 4;
static const BPoint kOffset(8, 18);  // clear of the pointer's arrow
static const rgb_color kBorder = {80, 80, 80, 255};
static const rgb_color kBackground = {255, 255, 208, 255};

// The text's size with its margins, below and right of the pointer; moved
// up and left where it would leave the work area.
static BRect
TipFrame(const char* text, BPoint pointer)
{
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float width = std::ceil(be_plain_font->StringWidth(text)) + 2 * kMargin + 1;
	float height = std::ceil(metrics.ascent + metrics.descent) + 2 * kMargin - 1;
	BRect area = DisplayBackend::Default()->WorkArea();
	float left = std::max(area.left, std::min(pointer.x + kOffset.x, area.right - width));
	float top = pointer.y + kOffset.y;
	if (top + height > area.bottom)
		top = std::max(area.top, pointer.y - height - 2);
	return BRect(left, top, left + width, top + height);
}

ToolTipWindow::ToolTipWindow(const char* text, BPoint pointer)
	: BWindow(TipFrame(text, pointer), text, B_NO_BORDER_WINDOW, B_AVOID_FOCUS | B_NOT_RESIZABLE)
{
	_TopView()->SetViewColor(kBorder);
	BStringView* label = new BStringView(Bounds().InsetByCopy(1, 1), "", text, B_FOLLOW_ALL);
	label->SetViewColor(kBackground);
	label->SetLowColor(kBackground);
	label->SetAlignment(B_ALIGN_CENTER);
	AddChild(label);
}
