/*
 * Replies are parsed without keeping any state: each function takes one line and strips its
 * leading LF through text(), except the message count, which relies on that LF being there.
 * Listing lines lose their stuffed dot before the identifier is split off, so the end of the
 * listing has to be tested first.
 */
#include "pop3Reply.h"

#include <cctype>
#include <climits>
#include <cstdlib>

BString
pop3Reply::text(const BString& line)
{
	if (line.Length() > 0 && line[0] == '\n')
		return BString(line.String() + 1, line.Length() - 1);
	return line;
}

bool
pop3Reply::isPositive(const BString& line)
{
	return text(line).Compare("+OK", 3) == 0;
}

bool
pop3Reply::isContinuation(const BString& line)
{
	BString shown = text(line);
	return shown == "+" || shown.Compare("+ ", 2) == 0;
}

int32
pop3Reply::messageCount(const BString& line)
{
	const int32 start = 5;
	if (line.Length() <= start)
		return 0;
	int32 end = line.FindFirst(' ', start);
	if (end < 0)
		end = line.Length();
	BString number(line.String() + start, end - start);
	// For "\n+OK 3 120" the digits run from 5 to 6 and give 3. Text that is no number gives 0.
	long count = strtol(number.String(), NULL, 10);
	if (count < 0)
		return 0;
	return count > INT32_MAX ? INT32_MAX : (int32)count;
}

bool
pop3Reply::isListingEnd(const BString& line)
{
	return text(line) == ".";
}

BString
pop3Reply::listingLine(const BString& line)
{
	BString shown = text(line);
	if (shown.Length() > 0 && shown[0] == '.')
		shown.Remove(0, 1);
	return shown;
}

bool
pop3Reply::identifier(const BString& line, BString* identifier)
{
	BString listed = listingLine(line);
	int32 digits = 0;
	while (digits < listed.Length() && isdigit((unsigned char)listed[digits]))
		digits++;
	// "12 ab" has two digits and yields "ab"; "12 " is refused because nothing follows the space.
	if (digits == 0 || digits + 1 >= listed.Length() || listed[digits] != ' ')
		return false;
	identifier->SetTo(listed.String() + digits + 1, listed.Length() - digits - 1);
	return true;
}
