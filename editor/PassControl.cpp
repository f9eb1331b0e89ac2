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

void
PassControl::SetText(const char* text)
{
	actualString.SetTo(text != NULL ? text : "");
	BTextControl::SetText(maskOf(actualString).String());
}

BString
PassControl::maskOf(const BString& text)
{
	BString stars;
	return stars.Append('*', text.CountChars());
}

const char*
PassControl::actualText() const
{
	return actualString.String();
}

// The text view shows one "*" per character, so its offsets count the
// characters of the real text.
void
PassControl::replaceSelection(const BString& text, bool takeCharBefore)
{
	int32 start, end;
	TextView()->GetSelection(&start, &end);
	if (start == end && takeCharBefore && start > 0)
		start--;
	int32 from = byteOffsetOf(start);
	actualString.Remove(from, byteOffsetOf(end) - from);
	actualString.Insert(text.String(), from);
}

// Where the character at that position begins in the real text; the
// length past its last character.
int32
PassControl::byteOffsetOf(int32 character) const
{
	int32 offset = 0;
	for (int32 seen = 0; offset < actualString.Length(); offset++) {
		// Continuation bytes (10xxxxxx) belong to the character before.
		if (((uint8)actualString[offset] & 0xc0) == 0x80)
			continue;
		if (seen++ == character)
			return offset;
	}
	return offset;
}
