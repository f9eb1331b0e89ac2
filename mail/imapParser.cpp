#include "imapParser.h"

#include "imapResponseParser.h"

#include <string_view>

imapParser::imapParser()
{
	reset();
}

void
imapParser::reset()
{
	fBytes.clear();
	fStart = 0;
	fSegment = 0;
	fScan = 0;
	fTooLarge = false;
}

void
imapParser::append(const char* bytes, size_t length)
{
	if (fTooLarge)
		return;
	// Drop the responses already taken before the buffer grows much.
	if (fStart > 0 && fStart >= fBytes.size() / 2) {
		fBytes.erase(0, fStart);
		fSegment -= fStart;
		fScan -= fStart;
		fStart = 0;
	}
	fBytes.append(bytes, length);
}

imapParser::Result
imapParser::next(imapResponse* response)
{
	if (fTooLarge)
		return kTooLarge;
	for (;;) {
		// The bytes of a literal still to come.
		if (fBytes.size() < fSegment)
			return kNeedMore;
		size_t lineEnd = fBytes.find('\n', fScan);
		if (lineEnd == std::string::npos) {
			fScan = fBytes.size();
			// One byte more may be the CR of the line end.
			return fBytes.size() - fStart > kMaxResponse + 1 ? TooLarge() : kNeedMore;
		}
		size_t segmentEnd = lineEnd;
		if (segmentEnd > fSegment && fBytes[segmentEnd - 1] == '\r')
			segmentEnd--;
		if (segmentEnd - fStart > kMaxResponse)
			return TooLarge();
		size_t literal;
		if (!Literal(segmentEnd, &literal)) {
			imapResponseParser::parse(fBytes.data() + fStart, segmentEnd - fStart, response);
			response->size = lineEnd + 1 - fStart;
			fStart = fSegment = fScan = lineEnd + 1;
			return kResponse;
		}
		size_t literalEnd = lineEnd + 1 + literal;
		if (literal > kMaxResponse || literalEnd - fStart > kMaxResponse)
			return TooLarge();
		fSegment = fScan = literalEnd;
	}
}

// Whether the segment ending at segmentEnd announces a literal: "{n}" or
// "{n+}" as its last bytes, outside a quoted string, in a response that
// may hold literals. A number too long to read announces more than the
// bound.
bool
imapParser::Literal(size_t segmentEnd, size_t* size) const
{
	if (segmentEnd <= fSegment || fBytes[segmentEnd - 1] != '}')
		return false;
	size_t digitsEnd = segmentEnd - 1;
	if (digitsEnd > fSegment && fBytes[digitsEnd - 1] == '+')
		digitsEnd--;
	size_t open = digitsEnd;
	while (open > fSegment && fBytes[open - 1] >= '0' && fBytes[open - 1] <= '9')
		open--;
	if (open == digitsEnd || open == fSegment || fBytes[open - 1] != '{')
		return false;
	// A segment after a literal belongs to a response that holds them.
	if (fSegment == fStart
		&& !imapResponseParser::mayHoldLiterals(fBytes.data() + fStart, segmentEnd - fStart))
		return false;
	if (InQuotedString(open - 1))
		return false;
	uint32 value;
	if (!imapResponseParser::number(std::string_view(fBytes).substr(open, digitsEnd - open),
			&value))
		value = 0xffffffffu;
	*size = value;
	return true;
}

// Whether the byte at lies inside a quoted string of the segment (a
// backslash there quotes the byte after it).
bool
imapParser::InQuotedString(size_t at) const
{
	bool quoted = false;
	for (size_t i = fSegment; i < at; i++) {
		if (quoted && fBytes[i] == '\\')
			i++;
		else if (fBytes[i] == '"')
			quoted = !quoted;
	}
	return quoted;
}

imapParser::Result
imapParser::TooLarge()
{
	fTooLarge = true;
	std::string().swap(fBytes);
	fStart = fSegment = fScan = 0;
	return kTooLarge;
}
