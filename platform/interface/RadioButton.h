// BRadioButton: a round mark with a dot when on, and its label. Turning one
// on (a click released inside, Space, or SetValue) turns off the radio
// buttons among its siblings; a disabled one does not follow the user.
#ifndef _RADIO_BUTTON_H
#define _RADIO_BUTTON_H

#include <Control.h>

class BRadioButton : public BControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BRadioButton() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void SetValue(int32 value) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	void Choose();
};

#endif
