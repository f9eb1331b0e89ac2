// PassControl: a text control that shows one "*" per character and keeps
// the real text aside. The real text changes at the same character places
// as the stars: every edit the text view makes at its selection (a typed
// character, Backspace, a cut or a paste) is made on the real text first,
// through replaceSelection. It works on whole UTF-8 characters: each shows
// as one "*", so the stars and the real text always have the same length.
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
	// Puts text in place of the characters that the text view's selection
	// covers. With nothing selected, takeCharBefore (Backspace) takes the
	// character before the caret as the selection.
	void replaceSelection(const BString& text, bool takeCharBefore = false);

	// The run of "*" that stands for text.
	static BString maskOf(const BString& text);

private:
	int32 byteOffsetOf(int32 character) const;

	myFilter* keyFilter;
	BString actualString;
	ClipboardFilter* clipboardFilter;
};

#endif
