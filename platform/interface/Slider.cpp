/*
 * Shows an int32 value as a thumb on a horizontal bar and changes it by mouse or arrow keys.
 * ComputeLayout derives the vertical places from font, labels and hash marks; BarFrame and
 * ThumbFrame build on it, and both drawing and hit testing use them, so the two agree. Changes go
 * through SetValue, which clamps. During a drag each new value sends the modification message, and
 * the release sends the main message if the value differs from the one at the press.
 */
#include <Slider.h>

#include <Message.h>

#include <algorithm>
#include <cmath>

namespace {

const float kThumbWidth = 11;
const float kThumbHeight = 14;
const float kBarHeight = 6;
const float kHashLength = 4;
const float kGap = 2;

}  // namespace

// A maximum below the minimum is raised to it: limits 10 and 5 become 10 and 10.
BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
	int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fMin(minValue),
	  fMax(std::max(minValue, maxValue)),
	  fStyle(thumbType)
{
	SetValue(fMin);
}

BSlider::~BSlider()
{
	delete fModificationMessage;
}

// Stacks the parts from the top down, skipping absent ones. With a label, ascent 9.3 and descent
// 2.6, the text takes 10 + 3 = 13, so the thumb starts at 15. Hash marks on both sides move it to
// 20 and put the lower marks at 35; the limit labels' baseline is then 39 + 2 + 10 = 51 and the
// height 54.
BSlider::Layout
BSlider::ComputeLayout() const
{
	font_height height;
	GetFontHeight(&height);
	float textHeight = std::ceil(height.ascent) + std::ceil(height.descent);

	Layout layout;
	layout.thumbTop = *Label() ? textHeight + kGap : 0;
	if (fHashMarks & B_HASH_MARKS_TOP)
		layout.thumbTop += kHashLength + 1;
	float below = layout.thumbTop + kThumbHeight;
	layout.hashBottomTop = below + 1;
	if (fHashMarks & B_HASH_MARKS_BOTTOM)
		below += kHashLength + 1;
	layout.limitBaseline = below + kGap + std::ceil(height.ascent);
	bool limits = fMinLabel.Length() > 0 || fMaxLabel.Length() > 0;
	layout.height = limits ? layout.limitBaseline + std::ceil(height.descent) : below;
	return layout;
}

void
BSlider::AttachedToWindow()
{
	BControl::AttachedToWindow();
	float height = ComputeLayout().height;
	if (Bounds().Height() < height)
		ResizeTo(Bounds().Width(), height);
}

// The bar stops half a thumb (5) short of each side, so the thumb stays inside the view at both
// limits.
BRect
BSlider::BarFrame() const
{
	float top = ComputeLayout().thumbTop + std::floor((kThumbHeight - kBarHeight) / 2);
	float half = std::floor(kThumbWidth / 2);
	return BRect(half, top, Bounds().right - half, top + kBarHeight - 1);
}

BRect
BSlider::ThumbFrame() const
{
	BRect bar = BarFrame();
	// Equal limits would divide by zero, so the thumb then rests at the left end. With limits 0 to
	// 10, value 3 and a bar starting at 5 with width 200, the center is 5 + 0.3 * 200 = 65.
	float fraction = fMax > fMin ? float(Value() - fMin) / float(fMax - fMin) : 0;
	float center = std::round(bar.left + fraction * bar.Width());
	float half = std::floor(kThumbWidth / 2);
	float top = ComputeLayout().thumbTop;
	return BRect(center - half, top, center + half, top + kThumbHeight - 1);
}

// The inverse of ThumbFrame, rounded to the nearest value: on that same bar x = 68 gives 0.315 *
// 10, so 3. Points beyond the ends give the limits.
int32
BSlider::ValueForPoint(BPoint point) const
{
	BRect bar = BarFrame();
	float fraction = bar.Width() > 0 ? (point.x - bar.left) / bar.Width() : 0;
	fraction = std::clamp(fraction, 0.0f, 1.0f);
	return fMin + (int32)std::lround(fraction * float(fMax - fMin));
}

void
BSlider::Draw(BRect)
{
	rgb_color panel = ViewColor();
	Layout layout = ComputeLayout();
	font_height height;
	GetFontHeight(&height);

	SetHighColor(LabelColor());
	if (*Label())
		DrawString(Label(), BPoint(0, std::ceil(height.ascent)));
	const char* valueText = UpdateText();
	if (valueText != NULL && *valueText) {
		float width = StringWidth(valueText);
		// Bounds().right is the last pixel inside the view, hence the + 1 when aligning to the
		// right edge.
		DrawString(valueText, BPoint(Bounds().right + 1 - width, std::ceil(height.ascent)));
	}

	BRect bar = BarFrame();
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_2_TINT : B_DARKEN_1_TINT));
	FillRect(bar.InsetByCopy(1, 1));
	StrokeBevel(bar, tint_color(panel, B_DARKEN_4_TINT), ui_color(B_SHINE_COLOR));

	if (fHashMarks & B_HASH_MARKS_TOP)
		DrawHashMarks(layout.thumbTop - kHashLength - 1, layout.thumbTop - 2);
	if (fHashMarks & B_HASH_MARKS_BOTTOM)
		DrawHashMarks(layout.hashBottomTop, layout.hashBottomTop + kHashLength - 1);

	SetHighColor(LabelColor());
	if (fMinLabel.Length() > 0)
		DrawString(fMinLabel.String(), BPoint(0, layout.limitBaseline));
	if (fMaxLabel.Length() > 0) {
		float width = StringWidth(fMaxLabel.String());
		DrawString(fMaxLabel.String(), BPoint(Bounds().right + 1 - width, layout.limitBaseline));
	}
	DrawThumb();
}

const char*
BSlider::UpdateText() const
{
	return NULL;
}

// Spreads the marks evenly with one on each end of the bar: five marks on a bar from 5 with width
// 200 stand at 5, 55, 105, 155 and 205. A single mark would divide by zero below.
void
BSlider::DrawHashMarks(float top, float bottom)
{
	if (fHashMarkCount < 2)
		return;
	BRect bar = BarFrame();
	rgb_color dark = tint_color(ViewColor(), B_DARKEN_3_TINT);
	rgb_color light = ui_color(B_SHINE_COLOR);
	// Each mark is two lines, a dark one and a light one beside it.
	BeginLineArray(2 * fHashMarkCount);
	for (int32 i = 0; i < fHashMarkCount; i++) {
		float x = std::round(bar.left + bar.Width() * i / (fHashMarkCount - 1));
		AddLine(BPoint(x, top), BPoint(x, bottom), dark);
		AddLine(BPoint(x + 1, top), BPoint(x + 1, bottom), light);
	}
	EndLineArray();
}

void
BSlider::DrawThumb()
{
	rgb_color panel = ViewColor();
	BRect thumb = ThumbFrame();
	rgb_color outline = tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT);
	rgb_color face = tint_color(panel, B_LIGHTEN_1_TINT);
	rgb_color mark =
		ShowsFocus() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : tint_color(panel, B_DARKEN_3_TINT);
	float center = thumb.left + std::floor(kThumbWidth / 2);

	if (fStyle == B_TRIANGLE_THUMB) {
		BPoint apex(center, thumb.top);
		SetHighColor(face);
		FillTriangle(apex, thumb.LeftBottom(), thumb.RightBottom());
		// The triangle has no center line, so its outline carries the focus color instead.
		SetHighColor(ShowsFocus() ? mark : outline);
		StrokeTriangle(apex, thumb.LeftBottom(), thumb.RightBottom());
		return;
	}
	SetHighColor(face);
	FillRect(thumb);
	SetHighColor(outline);
	StrokeRect(thumb);
	StrokeBevel(thumb.InsetByCopy(1, 1), ui_color(B_SHINE_COLOR),
		tint_color(panel, B_DARKEN_2_TINT));
	SetHighColor(mark);
	StrokeLine(BPoint(center, thumb.top + 3), BPoint(center, thumb.bottom - 3));
}

void
BSlider::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	// Kept before the thumb jumps to the pointer, so that MouseUp can tell whether the whole
	// gesture changed the value. Tracking must begin before the MouseMoved call, which ignores
	// moves without it.
	fValueAtPress = Value();
	BeginTracking();
	MouseMoved(where, B_INSIDE_VIEW, NULL);
}

void
BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	int32 old = Value();
	SetValue(ValueForPoint(where));
	// Neighbouring points can round to the same value, so the message goes out only on a real
	// change.
	if (Value() != old && fModificationMessage != NULL)
		Invoke(fModificationMessage);
}

void
BSlider::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// The last move has to come before EndTracking, or it would be ignored. A release outside the
	// view still counts, and a drag that returns to its starting value does not invoke.
	MouseMoved(where, B_INSIDE_VIEW, NULL);
	EndTracking(where);
	if (Value() != fValueAtPress)
		Invoke();
}

void
BSlider::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && IsEnabled()) {
		switch (bytes[0]) {
			case B_LEFT_ARROW:
			case B_DOWN_ARROW: StepBy(-1); return;
			case B_RIGHT_ARROW:
			case B_UP_ARROW: StepBy(1); return;
		}
	}
	BControl::KeyDown(bytes, numBytes);
}

// A step past a limit is clamped back to the old value and sends nothing.
void
BSlider::StepBy(int32 delta)
{
	int32 old = Value();
	SetValue(old + delta);
	if (Value() != old)
		Invoke();
}

void
BSlider::SetValue(int32 value)
{
	// std::clamp needs fMin <= fMax, which the constructor and SetLimits keep true.
	BControl::SetValue(std::clamp(value, fMin, fMax));
}

void
BSlider::SetLimits(int32 minimum, int32 maximum)
{
	fMin = minimum;
	fMax = std::max(minimum, maximum);
	// Pulls the value into the new limits: 80 becomes 50 under 0 to 50. The thumb can move even if
	// the value stays, hence the Invalidate.
	SetValue(Value());
	Invalidate();
}

void
BSlider::GetLimits(int32* minimum, int32* maximum) const
{
	*minimum = fMin;
	*maximum = fMax;
}

void
BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
	fMinLabel = minLabel;
	fMaxLabel = maxLabel;
	Invalidate();
}

void
BSlider::SetHashMarks(hash_mark_location where)
{
	fHashMarks = where;
	Invalidate();
}

void
BSlider::SetHashMarkCount(int32 count)
{
	fHashMarkCount = count;
	Invalidate();
}

void
BSlider::SetStyle(thumb_style style)
{
	fStyle = style;
	Invalidate();
}

void
BSlider::SetModificationMessage(BMessage* message)
{
	// Setting the message already held must not delete it.
	if (message != fModificationMessage)
		delete fModificationMessage;
	fModificationMessage = message;
}

// The width is free, so the current one is kept; only the height follows from the content.
void
BSlider::GetPreferredSize(float* width, float* height)
{
	*width = Bounds().Width();
	*height = ComputeLayout().height;
}
