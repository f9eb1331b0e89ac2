/*
 * Draws a frame in the colours of its parent, with an optional label that interrupts the top edge.
 * Draw() works everything out afresh from the bounds, the font and the label, so the setters only
 * store a value and invalidate. The border is drawn first and the label's background painted over
 * it, which makes the gap in the line.
 */
#include <Box.h>

#include <cmath>

namespace {

const float kLabelLeft = 10;
const float kLabelPadding = 2;

}  // namespace

// B_WILL_DRAW is added whatever the caller passes, as the box has to draw its own frame.
BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW),
	  fBorder(border)
{
	SetFont(be_bold_font);
}

BBox::~BBox() = default;

void
BBox::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	// Text is blended against the low colour, so it has to match the background taken from the
	// parent.
	SetLowColor(ViewColor());
	BView::AttachedToWindow();
}

float
BBox::LabelBaseline() const
{
	font_height height;
	GetFontHeight(&height);
	return std::ceil(height.ascent);
}

void
BBox::Draw(BRect)
{
	BRect frame = Bounds();
	font_height height;
	GetFontHeight(&height);
	float labelWidth = fHasLabel ? std::ceil(StringWidth(fLabel.String())) : 0;
	// The top edge runs through the middle of the label's capitals.
	if (fHasLabel)
		frame.top = std::floor(LabelBaseline() - height.ascent / 2);

	rgb_color panel = ViewColor();
	rgb_color dark = tint_color(panel, B_DARKEN_2_TINT);
	rgb_color light = ui_color(B_SHINE_COLOR);
	if (fBorder == B_FANCY_BORDER) {
		BRect inner = frame.InsetByCopy(1, 1);
		// The light inner lines stop one pixel short to leave the dark corners alone, and the
		// light outer lines come last so that they own the corners they share with the dark ones.
		BeginLineArray(8);
		AddLine(frame.LeftTop(), frame.RightTop(), dark);
		AddLine(frame.LeftTop(), frame.LeftBottom(), dark);
		AddLine(inner.RightTop(), inner.RightBottom(), dark);
		AddLine(inner.LeftBottom(), inner.RightBottom(), dark);
		AddLine(inner.LeftTop(), inner.RightTop() - BPoint(1, 0), light);
		AddLine(inner.LeftTop(), inner.LeftBottom() - BPoint(0, 1), light);
		AddLine(frame.RightTop(), frame.RightBottom(), light);
		AddLine(frame.LeftBottom(), frame.RightBottom(), light);
		EndLineArray();
	} else if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
		StrokeRect(frame);
	}

	if (fHasLabel) {
		// Has to follow the border: this covers the edge from 2 pixels before the label to 2 after
		// it.
		SetHighColor(panel);
		FillRect(BRect(kLabelLeft - kLabelPadding, 0, kLabelLeft + labelWidth + kLabelPadding,
			std::ceil(LabelBaseline() + height.descent)));
		SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
		DrawString(fLabel.String(), BPoint(kLabelLeft, LabelBaseline()));
	}
}

void
BBox::FrameResized(float newWidth, float newHeight)
{
	// The border moves with the edges: redraw it all.
	Invalidate();
	BView::FrameResized(newWidth, newHeight);
}

void
BBox::SetBorder(border_style border)
{
	if (border == fBorder)
		return;
	fBorder = border;
	Invalidate();
}

void
BBox::SetLabel(const char* label)
{
	// No label and an empty label are different states: an empty one still lowers the top edge and
	// opens a small gap. Comparing the strings alone would miss that change.
	bool hasLabel = label != NULL;
	if (hasLabel == fHasLabel && fLabel == (label ? label : ""))
		return;
	fHasLabel = hasLabel;
	fLabel = label;
	Invalidate();
}

const char*
BBox::Label() const
{
	return fHasLabel ? fLabel.String() : NULL;
}
