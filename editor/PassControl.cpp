#include "PassControl.h"

#include "ClipboardFilter.h"
#include "myFilter.h"

#include <Message.h>
#include <TextView.h>

PassControl::PassControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message)
	: BTextControl(frame, name, label, text, message, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE),
	  keyFilter(new myFilter()),
	  clipboardFilter(new ClipboardFilter())
{
	TextView()->AddFilter(keyFilter);
	TextView()->AddFilter(clipboardFilter);
	SetDivider(StringWidth(label) + 2.5);
}

PassControl::~PassControl()
{
	if (TextView()->RemoveFilter(keyFilter))
		delete keyFilter;
	if (TextView()->RemoveFilter(clipboardFilter))
		delete clipboardFilter;
}

void PassControl::SetText(const char* text)
{
	actualString.SetTo(text != NULL ? text : "");
	BTextControl::SetText(maskOf(actualString).String());
}

BString PassControl::maskOf(const BString& text)
{
	BString stars;
	return stars.Append('*', text.CountChars());
}

const char* PassControl::actualText() const
{
	return actualString.String();
}

void PassControl::PushChar(BMessage* message)
{
	int8 byte;
	for (int32 i = 0; message->FindInt8("byte", i, &byte) == B_OK; i++)
		actualString.Append((char)byte, 1);
}

void PassControl::PushText(const BString& text)
{
	actualString.Append(text);
}

// As many characters go from the end of the real text as the text view's
// selection holds stars (one byte each), and at least atLeast.
void PassControl::PopSelection(int32 atLeast)
{
	int32 start, end;
	TextView()->GetSelection(&start, &end);
	for (int32 i = 0; i < max_c(atLeast, end - start); i++)
		PopChar();
}

void PassControl::PopChar()
{
	// Back over the continuation bytes (10xxxxxx) to the character's start.
	int32 start = actualString.Length() - 1;
	while (start > 0 && ((uint8)actualString[start] & 0xc0) == 0x80)
		start--;
	if (start >= 0)
		actualString.Truncate(start);
}
