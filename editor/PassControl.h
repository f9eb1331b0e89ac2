// PassControl: a text control that shows one "*" per character and keeps
// the real text aside. The real text is edited like a stack: typing and
// pasting append to its end and Backspace removes from its end, wherever
// the caret is. It works on whole UTF-8 characters: each shows as one "*"
// and Backspace takes one off.
#ifndef PASS_CONTROL_H
#define PASS_CONTROL_H

#include <String.h>
#include <TextControl.h>

class ClipboardFilter;
class myFilter;

class PassControl : public BTextControl {
public:
	PassControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message);
	~PassControl() override;

	void SetText(const char* text) override;

	const char* actualText() const;
	// Appends every "byte" entry of a key-down message.
	void PushChar(BMessage* message);
	// Appends pasted text.
	void PushText(const BString& text);
	// Removes the last character; an empty real text stays empty.
	void PopChar();
	void PopSelection(int32 atLeast);

	// The run of "*" that stands for text.
	static BString maskOf(const BString& text);

private:
	myFilter* keyFilter;
	BString actualString;
	ClipboardFilter* clipboardFilter;
};

#endif
