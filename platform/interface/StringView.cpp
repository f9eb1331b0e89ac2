/*
 * Draws the stored text from the view's current size and font metrics, worked out afresh at each
 * Draw; the setters compare with the stored value first and invalidate only on a real change.
 */
#include <StringView.h>

#include <cmath>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW),
	  fText(text)
{
}

BStringView::~BStringView() = default;

void
BStringView::Draw(BRect)
{
	BRect bounds = Bounds();
	font_height height;
	GetFontHeight(&height);
	float width = StringWidth(fText.String());
	float x = 0;
	if (fAlignment == B_ALIGN_RIGHT)
		x = bounds.Width() + 1 - width;
	else if (fAlignment == B_ALIGN_CENTER)
		x = std::floor((bounds.Width() + 1 - width) / 2);
	// Centres ascent plus descent in the height, then steps down by the ascent: 20 rows with
	// ascent 9 and descent 3 give floor(4 + 9) = 13.
	float y =
		std::floor((bounds.Height() + 1 - (height.ascent + height.descent)) / 2 + height.ascent);
	DrawString(fText.String(), BPoint(x, y));
}

void
BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	*width = std::ceil(StringWidth(fText.String()));
	*height = std::ceil(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
}

void
BStringView::SetText(const char* text)
{
	if (fText == (text ? text : ""))
		return;
	fText = text;
	Invalidate();
}

void
BStringView::SetAlignment(alignment flag)
{
	if (flag == fAlignment)
		return;
	fAlignment = flag;
	Invalidate();
}
