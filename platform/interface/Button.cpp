/*
 * Turns mouse presses and the Enter and Space keys into BControl's Invoke(), and draws the button
 * to match its state. The press itself is tracked by BControl: MouseDown() begins it, MouseMoved()
 * follows the pointer and MouseUp() ends it. Which button is the default is known to the window
 * while the button is attached, and fDefault carries the wish across times without a window.
 */
#include <Button.h>

#include <Window.h>

#include <algorithm>
#include <cmath>

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton() = default;

void
BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// Carries out a MakeDefault(true) made before the button had a window.
	if (fDefault)
		Window()->SetDefaultButton(this);
}

void
BButton::DetachedFromWindow()
{
	// The window must not keep pointing to a button that has left it. fDefault stays set, so
	// attaching again restores the role.
	if (Window() != NULL && Window()->DefaultView() == this)
		Window()->SetDefaultView(NULL);
	BControl::DetachedFromWindow();
}

bool
BButton::IsDefault() const
{
	return Window() != NULL ? Window()->DefaultView() == this : fDefault;
}

void
BButton::MakeDefault(bool flag)
{
	BWindow* window = Window();
	if (window != NULL) {
		BButton* old = window->DefaultButton();
		if (flag && old != this) {
			// The new default is set before the old one is told, so the old button's
			// MakeDefault(false) no longer finds itself in that role and does not clear the new
			// one.
			window->SetDefaultButton(this);
			if (old != NULL)
				old->MakeDefault(false);
		} else if (!flag && old == this) {
			window->SetDefaultView(NULL);
		}
	}
	// This part also runs without a window, where the flag is all there is to record.
	if (flag != fDefault) {
		fDefault = flag;
		Invalidate();
	}
}

void
BButton::Draw(BRect)
{
	rgb_color panel = ViewColor();
	bool pressed = IsTracking() && TrackingInside();
	BRect frame = Bounds();

	// The default button's heavier frame: a dark ring outside the usual edge.
	if (IsDefault()) {
		SetHighColor(tint_color(panel, B_DARKEN_MAX_TINT));
		StrokeRect(frame);
		frame.InsetBy(1, 1);
	}
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeRect(frame);
	if (IsDefault())
		StrokeRect(frame.InsetByCopy(1, 1));
	// The face starts 3 pixels in on a default button (ring, edge and the edge's second line) and
	// 1 pixel in on others.
	frame.InsetBy(IsDefault() ? 2 : 1, IsDefault() ? 2 : 1);

	rgb_color face = tint_color(panel, pressed ? B_DARKEN_2_TINT : B_LIGHTEN_1_TINT);
	SetHighColor(face);
	FillRect(frame);
	rgb_color shine = ui_color(B_SHINE_COLOR);
	rgb_color shade = tint_color(panel, B_DARKEN_2_TINT);
	// Dark at the top left makes a pressed button look sunken.
	if (pressed)
		StrokeBevel(frame, tint_color(panel, B_DARKEN_3_TINT), face);
	else
		StrokeBevel(frame, shine, shade);

	float width = StringWidth(Label());
	// A view's width in pixels is one more than Width(): for 74 and a label of 40, x is floor((75
	// - 40) / 2) = 17.
	float x = std::floor((Bounds().Width() + 1 - width) / 2);
	float y = CenteredBaseline();
	SetHighColor(LabelColor());
	DrawString(Label(), BPoint(x, y));
	if (ShowsFocus()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		StrokeLine(BPoint(x, y + 2), BPoint(x + width - 1, y + 2));
	}
}

void
BButton::MouseDown(BPoint)
{
	if (IsEnabled())
		BeginTracking();
}

void
BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	TrackTo(where);
}

void
BButton::MouseUp(BPoint where)
{
	// EndTracking() is called first so that the press ends even if the button was disabled
	// meanwhile.
	if (EndTracking(where) && IsEnabled())
		Invoke();
}

void
BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
		// A disabled button still swallows these keys.
		if (IsEnabled())
			Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
BButton::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	*width = std::max(75.0f, std::ceil(StringWidth(Label())) + 20);
	*height = std::ceil(fontHeight.ascent + fontHeight.descent) + 9;
}
