#include "pop3Reply.h"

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
	long count = strtol(number.String(), NULL, 10);
	if (count < 0)
		return 0;
	return count > INT32_MAX ? INT32_MAX : (int32)count;
}

BString
pop3Reply::identifier(const BString& line)
{
	int32 space = line.FindFirst(' ');
	if (space < 0)
		return BString();
	return BString(line.String() + space + 1, line.Length() - space - 1);
}

bool
pop3Reply::isListingEnd(const BString& line)
{
	return text(line) == ".";
}
