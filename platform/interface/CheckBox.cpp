/*
 * Draws a two-state mark with its label and turns mouse and key input into value changes, while
 * BControl keeps the value, the tracking state and the message. A press starts tracking, moves
 * only change the pressed look, and the release decides. That path and the Space key both end in
 * Toggle, the one place here that invokes.
 */
#include <CheckBox.h>

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

void
BCheckBox::Draw(BRect)
{
	rgb_color panel = ViewColor();
	BRect box = MarkFrame();
	bool pressed = IsTracking() && TrackingInside();

	StrokeBevel(box, tint_color(panel, B_DARKEN_1_TINT), ui_color(B_SHINE_COLOR));
	BRect inner = box.InsetByCopy(1, 1);
	StrokeBevel(inner, tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT), panel);
	SetHighColor(
		IsEnabled() ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : tint_color(panel, B_LIGHTEN_1_TINT));
	if (pressed)
		SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	FillRect(inner.InsetByCopy(1, 1));
	if (Value() == B_CONTROL_ON)
		DrawCheckMark(inner.InsetByCopy(1, 1));
	DrawLabelBesideMark();
}

// A tick two pixels thick: down from the left to the bottom, then up to the
// top right.
void
BCheckBox::DrawCheckMark(BRect box)
{
	SetHighColor(LabelColor());
	// The tick's low point starts one pixel above the box's lower edge, because the second pass
	// draws one pixel further down and then ends exactly on that edge.
	BPoint bottom(box.left + 3, box.bottom - 1);
	for (float dy = 0; dy <= 1; dy++) {
		StrokeLine(BPoint(box.left + 1, box.top + 3 + dy), bottom + BPoint(0, dy));
		StrokeLine(bottom + BPoint(0, dy), BPoint(box.right - 1, box.top + 1 + dy));
	}
}

void
BCheckBox::MouseDown(BPoint)
{
	if (IsEnabled())
		BeginTracking();
}

void
BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*)
{
	TrackTo(where);
}

void
BCheckBox::MouseUp(BPoint where)
{
	// EndTracking stands first so that it clears the tracking state even if the control was
	// disabled during the press.
	if (EndTracking(where) && IsEnabled())
		Toggle();
}

void
BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_SPACE) {
		if (IsEnabled())
			Toggle();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
BCheckBox::Toggle()
{
	// The value changes before the message goes out, so the new state already holds when the
	// target is told.
	SetValue(Value() == B_CONTROL_ON ? B_CONTROL_OFF : B_CONTROL_ON);
	Invoke();
}

void
BCheckBox::SetValue(int32 value)
{
	// Every nonzero value is stored as B_CONTROL_ON, which lets Draw and Toggle compare with that
	// one constant.
	BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void
BCheckBox::GetPreferredSize(float* width, float* height)
{
	GetMarkedSize(width, height);
}
