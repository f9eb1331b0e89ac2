#include "PassControl.h"

#include "myFilter.h"

#include <Message.h>
#include <TextView.h>

PassControl::PassControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message)
	: BTextControl(frame, name, label, text, message, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE),
	  keyFilter(new myFilter())
{
	TextView()->AddFilter(keyFilter);
	SetDivider(StringWidth(label) + 2.5);
}

PassControl::~PassControl()
{
	if (TextView()->RemoveFilter(keyFilter))
		delete keyFilter;
}

void PassControl::SetText(const char* text)
{
	actualString.SetTo(text != NULL ? text : "");
	BString stars;
	for (int32 i = 0; i < actualString.Length(); i++)
		stars.Append("*");
	BTextControl::SetText(stars.String());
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

void PassControl::PopChar()
{
	if (actualString.Length() > 0)
		actualString.Truncate(actualString.Length() - 1);
}
