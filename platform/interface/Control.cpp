/*
 * Holds what the controls share: label, value, enabled state, the tracking of a mouse press, and
 * helpers for drawing and measuring. Setters store the new state and invalidate, so drawing
 * happens later from the stored fields. A derived control calls BeginTracking on a press, TrackTo
 * on moves and EndTracking on the release, and invokes only if the last one returns true.
 */
#include <Control.h>

#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

const float kMarkSize = 12;
const float kLabelGap = 5;

}  // namespace

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  BInvoker(message, NULL, NULL),
	  fLabel(label),
	  fValue(B_CONTROL_OFF),
	  fEnabled(true),
	  fNavigableWhenEnabled(false),
	  fTracking(false),
	  fTrackingInside(false)
{
}

BControl::~BControl() = default;

void
BControl::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
	// A target chosen before attaching is kept; the window is only the fallback.
	if (!HasTarget())
		SetTarget(Window());
	BView::AttachedToWindow();
}

void
BControl::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	Invalidate();
}

void
BControl::WindowActivated(bool active)
{
	if (IsFocus())
		Invalidate();
	BView::WindowActivated(active);
}

void
BControl::SetLabel(const char* label)
{
	if (fLabel == (label ? label : ""))
		return;
	fLabel = label;
	Invalidate();
}

const char*
BControl::Label() const
{
	return fLabel.String();
}

void
BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void
BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (!enabled) {
		// The flag is remembered before it is cleared, so that enabling does not make a control
		// navigable that was not so before.
		fNavigableWhenEnabled = (Flags() & B_NAVIGABLE) != 0;
		SetFlags(Flags() & ~B_NAVIGABLE);
	} else if (fNavigableWhenEnabled) {
		SetFlags(Flags() | B_NAVIGABLE);
	}
	// A disabled control gives up the focus, otherwise keys would still go to it.
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

status_t
BControl::Invoke(BMessage* message)
{
	return InvokeFrom(static_cast<BView*>(this), message);
}

rgb_color
BControl::LabelColor() const
{
	rgb_color text = ui_color(B_CONTROL_TEXT_COLOR);
	if (fEnabled)
		return text;
	return tint_color(ViewColor(), B_DISABLED_LABEL_TINT);
}

float
BControl::CenteredBaseline() const
{
	font_height height;
	GetFontHeight(&height);
	// Bounds().Height() is one less than the number of pixel rows, hence the + 1. With 20 rows,
	// ascent 9 and descent 3, the baseline is (20 - 12) / 2 + 9 = 13.
	return std::floor(
		(Bounds().Height() + 1 - (height.ascent + height.descent)) / 2 + height.ascent);
}

bool
BControl::ShowsFocus() const
{
	return IsFocus() && Window() != NULL && Window()->IsActive();
}

void
BControl::StrokeBevel(BRect rect, rgb_color topLeft, rgb_color bottomRight)
{
	BeginLineArray(4);
	AddLine(rect.LeftBottom(), rect.LeftTop(), topLeft);
	AddLine(rect.LeftTop(), rect.RightTop(), topLeft);
	// The right edge starts one pixel down and the bottom edge stops one pixel short, so the top
	// right and bottom left corners keep the topLeft colour.
	AddLine(rect.RightTop() + BPoint(0, 1), rect.RightBottom(), bottomRight);
	AddLine(rect.RightBottom(), rect.LeftBottom() + BPoint(1, 0), bottomRight);
	EndLineArray();
}

BRect
BControl::MarkFrame() const
{
	// In a view 18 pixels high the mark starts at (18 - 12) / 2 = 3 and covers rows 3 to 14 and
	// columns 1 to 12.
	float top = std::floor((Bounds().Height() + 1 - kMarkSize) / 2);
	return BRect(1, top, kMarkSize, top + kMarkSize - 1);
}

void
BControl::DrawLabelBesideMark()
{
	float x = MarkFrame().right + kLabelGap;
	float y = CenteredBaseline();
	SetHighColor(LabelColor());
	DrawString(Label(), BPoint(x, y));
	if (ShowsFocus()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		StrokeLine(BPoint(x, y + 2), BPoint(x + StringWidth(Label()) - 1, y + 2));
	}
}

void
BControl::GetMarkedSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	*width = std::ceil(kMarkSize + 1 + kLabelGap + StringWidth(Label())) + 1;
	*height = std::max(kMarkSize, std::ceil(fontHeight.ascent + fontHeight.descent)) + 3;
}

void
BControl::BeginTracking()
{
	fTracking = true;
	fTrackingInside = true;
	// Without this mask, moves and the release outside the view would not arrive, and the control
	// would stay pressed.
	SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	Invalidate();
}

void
BControl::TrackTo(BPoint where)
{
	bool inside = Bounds().Contains(where);
	// Only crossing the edge of the view changes the look, so other moves cause no redraw.
	if (!fTracking || inside == fTrackingInside)
		return;
	fTrackingInside = inside;
	Invalidate();
}

bool
BControl::EndTracking(BPoint where)
{
	// A release whose press did not start here must not count as a click.
	if (!fTracking)
		return false;
	fTracking = false;
	fTrackingInside = false;
	Invalidate();
	return Bounds().Contains(where);
}
