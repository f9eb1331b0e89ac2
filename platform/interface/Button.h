// BButton: a bevelled push button. A click invokes it when the mouse button
// is released inside (the button shows pressed only while the pointer is
// inside); so do Space and Enter while it has the focus. The default button
// (MakeDefault) wears a heavier frame and takes Enter for the whole window.
#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BButton() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	// Makes this the window's default button (or no longer); may be called
	// before the button is in a window.
	virtual void MakeDefault(bool flag);
	bool IsDefault() const;

private:
	bool fDefault = false;
};

#endif
