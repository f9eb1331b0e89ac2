// The text view inside a BTextControl: a BTextView that tells its control
// about changes, Enter and focus, so the control can send its messages and
// draw its focus mark. The layer's own class.
#ifndef _TEXT_CONTROL_INPUT_H
#define _TEXT_CONTROL_INPUT_H

#include <TextView.h>

class BTextControl;

class TextControlInput : public BTextView {
public:
	TextControlInput(BRect frame, uint32 flags);

	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;

protected:
	void InsertText(const char* text, int32 length, int32 offset) override;
	void DeleteText(int32 fromOffset, int32 toOffset) override;

private:
	BTextControl* Control() const;
};

#endif
