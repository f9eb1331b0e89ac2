// BCheckBox: a small sunken white box, checked when on, and its label to
// the right. A click released inside or Space turns it over and invokes
// it; SetValue does not invoke. A disabled one does not follow the user.
#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

class BCheckBox : public BControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BCheckBox() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void SetValue(int32 value) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	void Toggle();
	void DrawCheckMark(BRect box);
};

#endif
