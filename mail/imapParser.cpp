#include "imapParser.h"

#include <cstring>

namespace {

const size_t kMaxDigits = 10;

bool
IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Reads the number of digits at the start of text; false when there are
// none, more than kMaxDigits or the value does not fit.
bool
ParseNumber(const std::string& text, uint32* value)
{
	if (text.empty() || text.size() > kMaxDigits)
		return false;
	uint64 result = 0;
	for (char c : text) {
		if (!IsDigit(c))
			return false;
		result = result * 10 + (c - '0');
	}
	if (result > 0xffffffffu)
		return false;
	*value = (uint32)result;
	return true;
}

std::string
Upper(std::string text)
{
	for (char& c : text)
		if (c >= 'a' && c <= 'z')
			c -= 'a' - 'A';
	return text;
}

// Reads the responses' words one after another: a word ends at a space.
class Words {
public:
	Words(const char* bytes, size_t length) : fEnd(bytes + length), fAt(bytes) {}

	bool atEnd() const { return fAt >= fEnd; }
	char peek() const { return atEnd() ? '\0' : *fAt; }

	std::string next()
	{
		skipSpaces();
		const char* start = fAt;
		while (fAt < fEnd && *fAt != ' ')
			fAt++;
		return std::string(start, fAt - start);
	}

	// Reads the next word as a number without copying it (a SEARCH line
	// holds thousands); false when it is not one.
	bool nextNumber(uint32* value)
	{
		skipSpaces();
		uint64 result = 0;
		size_t digits = 0;
		bool number = true;
		for (; fAt < fEnd && *fAt != ' '; fAt++) {
			number = number && IsDigit(*fAt) && ++digits <= kMaxDigits;
			if (number)
				result = result * 10 + (*fAt - '0');
		}
		if (!number || digits == 0 || result > 0xffffffffu)
			return false;
		*value = (uint32)result;
		return true;
	}

	// Skips a parenthesised group, nested groups included.
	void skipGroup()
	{
		int depth = 0;
		for (; fAt < fEnd; fAt++) {
			if (*fAt == '(')
				depth++;
			else if (*fAt == ')' && --depth == 0) {
				fAt++;
				return;
			}
		}
	}

	std::string rest()
	{
		skipSpaces();
		std::string text(fAt, fEnd - fAt);
		fAt = fEnd;
		return text;
	}

	void skipSpaces()
	{
		while (fAt < fEnd && *fAt == ' ')
			fAt++;
	}

private:
	const char* fEnd;
	const char* fAt;
};

void
SplitCapabilities(const std::string& text, imapResponse* response)
{
	Words words(text.data(), text.size());
	while (!words.atEnd()) {
		std::string word = words.next();
		if (!word.empty())
			response->capabilities.push_back(Upper(word));
	}
}

// A status response's text: "[CODE code text] human text".
void
ParseStatusText(Words& words, imapResponse* response)
{
	response->text = words.rest();
	const std::string& text = response->text;
	if (text.empty() || text[0] != '[')
		return;
	size_t close = text.find(']');
	if (close == std::string::npos)
		close = text.size();
	std::string inside = text.substr(1, close - 1);
	size_t space = inside.find(' ');
	response->code = Upper(inside.substr(0, space));
	if (space != std::string::npos)
		response->codeText = inside.substr(space + 1);
	if (response->code == "CAPABILITY")
		SplitCapabilities(response->codeText, response);
}

// SEARCH: the numbers, skipping what a server may add in parentheses
// ("(MODSEQ 917)").
void
ParseSearch(Words& words, imapResponse* response)
{
	for (;;) {
		words.skipSpaces();
		if (words.atEnd())
			return;
		if (words.peek() == '(') {
			words.skipGroup();
			continue;
		}
		uint32 number;
		if (words.nextNumber(&number))
			response->numbers.push_back(number);
	}
}

// Reads the FETCH item value at items[*at]: an atom or number, a quoted
// string, a literal ("{n}" CR LF and n bytes) or a parenthesised list
// (skipped). False when it runs past the end.
bool
FetchValue(const std::string& items, size_t* at, std::string* value)
{
	size_t start = *at;
	value->clear();
	if (start >= items.size())
		return false;
	if (items[start] == '{') {
		size_t close = items.find('}', start);
		uint32 size;
		std::string digits =
			close == std::string::npos ? "" : items.substr(start + 1, close - start - 1);
		if (!digits.empty() && digits.back() == '+')
			digits.pop_back();
		size_t bytes = items.find('\n', close == std::string::npos ? start : close);
		if (!ParseNumber(digits, &size) || bytes == std::string::npos
			|| items.size() - (bytes + 1) < size)
			return false;
		*value = items.substr(bytes + 1, size);
		*at = bytes + 1 + size;
		return true;
	}
	if (items[start] == '"') {
		for (size_t i = start + 1; i < items.size(); i++) {
			if (items[i] == '\\' && i + 1 < items.size())
				i++;
			else if (items[i] == '"') {
				*at = i + 1;
				return true;
			}
			value->push_back(items[i]);
		}
		return false;
	}
	int depth = 0;
	size_t i = start;
	for (; i < items.size(); i++) {
		if (items[i] == '(')
			depth++;
		else if (items[i] == ')' && --depth <= 0) {
			if (depth == 0)
				i++;
			break;
		} else if (items[i] == ' ' && depth == 0)
			break;
	}
	*value = items.substr(start, i - start);
	*at = i;
	return true;
}

// FETCH: "(NAME value NAME value ...)"; a name may hold a section in
// brackets ("BODY[HEADER.FIELDS (FROM SUBJECT DATE)]"). Keeps the UID and
// the body section.
void
ParseFetch(const std::string& items, imapResponse* response)
{
	size_t at = items.find('(');
	if (at == std::string::npos)
		return;
	for (at++; at < items.size();) {
		while (at < items.size() && items[at] == ' ')
			at++;
		if (at >= items.size() || items[at] == ')')
			return;
		size_t start = at;
		for (int brackets = 0; at < items.size(); at++) {
			char c = items[at];
			if (brackets == 0 && (c == ' ' || c == ')'))
				break;
			brackets += c == '[' ? 1 : c == ']' ? -1 : 0;
		}
		std::string name = Upper(items.substr(start, at - start));
		while (at < items.size() && items[at] == ' ')
			at++;
		std::string value;
		if (!FetchValue(items, &at, &value))
			return;
		if (name == "UID")
			response->hasUid = ParseNumber(value, &response->uid);
		else if (name.compare(0, 5, "BODY[") == 0) {
			response->hasBody = true;
			response->body.swap(value);
		}
	}
}

bool
IsStatus(const std::string& name)
{
	return name == "OK" || name == "NO" || name == "BAD" || name == "PREAUTH" || name == "BYE";
}

}  // namespace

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
			parse(fBytes.data() + fStart, segmentEnd - fStart, response);
			fStart = fSegment = fScan = lineEnd + 1;
			return kResponse;
		}
		size_t literalEnd = lineEnd + 1 + literal;
		if (literal > kMaxResponse || literalEnd - fStart > kMaxResponse)
			return TooLarge();
		if (fBytes.size() < literalEnd) {
			// Looked at again, at the same line end, once more has come.
			fScan = lineEnd;
			return kNeedMore;
		}
		fSegment = fScan = literalEnd;
	}
}

// Whether the segment ending at segmentEnd announces a literal: "{n}" or
// "{n+}" as its last bytes. A number too long to read announces more than
// the bound.
bool
imapParser::Literal(size_t segmentEnd, size_t* size) const
{
	if (segmentEnd <= fSegment || fBytes[segmentEnd - 1] != '}')
		return false;
	size_t digitsEnd = segmentEnd - 1;
	if (digitsEnd > fSegment && fBytes[digitsEnd - 1] == '+')
		digitsEnd--;
	size_t open = digitsEnd;
	while (open > fSegment && IsDigit(fBytes[open - 1]))
		open--;
	if (open == digitsEnd || open == fSegment || fBytes[open - 1] != '{')
		return false;
	uint32 value;
	if (!ParseNumber(fBytes.substr(open, digitsEnd - open), &value))
		value = 0xffffffffu;
	*size = value;
	return true;
}

imapParser::Result
imapParser::TooLarge()
{
	fTooLarge = true;
	std::string().swap(fBytes);
	fStart = fSegment = fScan = 0;
	return kTooLarge;
}

void
imapParser::parse(const char* bytes, size_t length, imapResponse* response)
{
	response->clear();
	Words words(bytes, length);
	std::string first = words.next();
	if (first == "+") {
		response->kind = imapResponse::kContinuation;
		response->text = words.rest();
		return;
	}
	if (first == "*") {
		response->kind = imapResponse::kUntagged;
	} else {
		response->kind = imapResponse::kTagged;
		response->tag = first;
	}
	response->name = Upper(words.next());
	if (response->kind == imapResponse::kUntagged
		&& ParseNumber(response->name, &response->number)) {
		response->hasNumber = true;
		response->name = Upper(words.next());
		if (response->name == "FETCH")
			ParseFetch(words.rest(), response);
		return;
	}
	if (IsStatus(response->name))
		ParseStatusText(words, response);
	else if (response->name == "CAPABILITY")
		SplitCapabilities(words.rest(), response);
	else if (response->name == "SEARCH")
		ParseSearch(words, response);
}
