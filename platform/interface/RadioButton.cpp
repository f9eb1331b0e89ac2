/*
 * Draws a round mark with its label and turns clicks and keys into a choice among sibling buttons.
 * The mouse methods drive the tracking inherited from BControl; an accepted release, or Space or
 * Enter, ends in Choose, which sets the value before it invokes. The exclusion sits in SetValue,
 * so a value set from code clears the siblings too.
 */
#include <RadioButton.h>

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton() = default;

void
BRadioButton::Draw(BRect)
{
	rgb_color panel = ViewColor();
	BRect mark = MarkFrame();
	bool pressed = IsTracking() && TrackingInside();

	SetHighColor(
		IsEnabled() ? ui_color(B_DOCUMENT_BACKGROUND_COLOR) : tint_color(panel, B_LIGHTEN_1_TINT));
	if (pressed)
		SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	FillEllipse(mark);
	SetHighColor(tint_color(panel, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeEllipse(mark);
	if (Value() == B_CONTROL_ON) {
		SetHighColor(LabelColor());
		FillEllipse(mark.InsetByCopy(3, 3));
	}
	DrawLabelBesideMark();
}

void
BRadioButton::MouseDown(BPoint)
{
	if (IsEnabled())
		BeginTracking();
}

void
BRadioButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	TrackTo(where);
}

void
BRadioButton::MouseUp(BPoint where)
{
	// EndTracking is tested first so that tracking ends even when the button was disabled during
	// the press.
	if (EndTracking(where) && IsEnabled())
		Choose();
}

void
BRadioButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
		if (IsEnabled())
			Choose();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void
BRadioButton::Choose()
{
	SetValue(B_CONTROL_ON);
	Invoke();
}

void
BRadioButton::SetValue(int32 value)
{
	value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
	// Only direct children of the same parent form a group. The qualified call goes straight to
	// the base setter, past a sibling's own SetValue.
	if (value == B_CONTROL_ON && Parent() != NULL) {
		for (int32 i = 0; i < Parent()->CountChildren(); i++) {
			BRadioButton* sibling = dynamic_cast<BRadioButton*>(Parent()->ChildAt(i));
			if (sibling != NULL && sibling != this)
				sibling->BControl::SetValue(B_CONTROL_OFF);
		}
	}
	BControl::SetValue(value);
}

void
BRadioButton::GetPreferredSize(float* width, float* height)
{
	GetMarkedSize(width, height);
}
