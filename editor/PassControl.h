// PassControl: a text control that shows one "*" per character and keeps
// the real text aside. The real text is edited like a stack: typing appends
// to its end and Backspace removes from its end, wherever the caret is.
#ifndef PASS_CONTROL_H
#define PASS_CONTROL_H

#include <String.h>
#include <TextControl.h>

class myFilter;

class PassControl : public BTextControl {
public:
	PassControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message);
	~PassControl() override;

	void SetText(const char* text) override;

	const char* actualText() const;
	void PushChar(BMessage* message);
	void PopChar();

private:
	myFilter* keyFilter;
	BString actualString;
};

#endif
