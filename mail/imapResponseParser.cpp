#include "imapResponseParser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

const size_t kMaxDigits = 10;

bool
IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Reads text as a number: false when it is not digits only, more than
// kMaxDigits or too big for 32 bits.
bool
ParseNumber(std::string_view text, uint32* value)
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

// A number from 1 to 4294967295 without leading zeros, as UIDs are written.
bool
ParseNonZeroNumber(std::string_view text, uint32* value)
{
	return !text.empty() && text[0] != '0' && ParseNumber(text, value);
}

std::string
Upper(std::string text)
{
	for (char& c : text)
		if (c >= 'a' && c <= 'z')
			c -= 'a' - 'A';
	return text;
}

bool
IsUtf8Continuation(char c)
{
	return ((unsigned char)c & 0xc0) == 0x80;
}

// The text, or its first kMaxText bytes without cutting a UTF-8 sequence
// (a sequence is at most 4 bytes).
std::string
Kept(std::string_view text)
{
	if (text.size() <= imapResponseParser::kMaxText)
		return std::string(text);
	size_t end = imapResponseParser::kMaxText;
	for (int back = 0; back < 3 && IsUtf8Continuation(text[end]); back++)
		end--;
	return std::string(text.substr(0, end));
}

// Reads the responses' words one after another: a word ends at a space.
class Words {
public:
	Words(const char* bytes, size_t length) : fEnd(bytes + length), fAt(bytes) {}

	bool atEnd() const { return fAt >= fEnd; }
	char peek() const { return atEnd() ? '\0' : *fAt; }

	std::string_view nextView()
	{
		skipSpaces();
		const char* start = fAt;
		while (fAt < fEnd && *fAt != ' ')
			fAt++;
		return std::string_view(start, fAt - start);
	}

	std::string next() { return Kept(nextView()); }

	// Reads the next word as a UID; false when it is not one.
	bool nextNumber(uint32* value) { return ParseNonZeroNumber(nextView(), value); }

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

	std::string_view rest()
	{
		skipSpaces();
		std::string_view text(fAt, fEnd - fAt);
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

// The names, in capitals, as long as those kept hold less than kMaxText
// bytes (as a POP3 CAPA listing's).
void
SplitCapabilities(std::string_view text, imapResponse* response)
{
	Words words(text.data(), text.size());
	size_t kept = 0;
	while (!words.atEnd() && kept < imapResponseParser::kMaxText) {
		std::string word = words.next();
		if (word.empty())
			continue;
		kept += word.size() + 1;
		response->capabilities.push_back(Upper(std::move(word)));
	}
}

// A status response's text: "[CODE code text] human text".
void
ParseStatusText(Words& words, imapResponse* response)
{
	std::string_view text = words.rest();
	response->text = Kept(text);
	if (text.empty() || text[0] != '[')
		return;
	size_t close = text.find(']');
	if (close == std::string_view::npos)
		close = text.size();
	std::string_view inside = text.substr(1, close - 1);
	size_t space = inside.find(' ');
	response->code = Upper(Kept(inside.substr(0, space)));
	if (space == std::string_view::npos)
		return;
	response->codeText = Kept(inside.substr(space + 1));
	if (response->code == "CAPABILITY")
		SplitCapabilities(inside.substr(space + 1), response);
}

// SEARCH: the UIDs, skipping what a server may add in parentheses
// ("(MODSEQ 917)") and what is not a UID.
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
		if (!words.nextNumber(&number))
			continue;
		if (response->numbers.size() == imapResponseParser::kMaxNumbers) {
			response->tooManyNumbers = true;
			return;
		}
		response->numbers.push_back(number);
	}
}

// Reads the FETCH item value at items[*at]: an atom or number, a quoted
// string, a literal ("{n}" CR LF and n bytes) or a parenthesised list
// (skipped). False when it runs past the end.
bool
FetchValue(std::string_view items, size_t* at, std::string* value)
{
	size_t start = *at;
	value->clear();
	if (start >= items.size())
		return false;
	if (items[start] == '{') {
		size_t close = items.find('}', start);
		uint32 size;
		std::string digits(close == std::string::npos ? std::string_view()
													  : items.substr(start + 1, close - start - 1));
		if (!digits.empty() && digits.back() == '+')
			digits.pop_back();
		size_t bytes = items.find('\n', close == std::string::npos ? start : close);
		if (!ParseNumber(digits, &size) || bytes == std::string::npos
			|| items.size() - (bytes + 1) < size)
			return false;
		value->assign(items.substr(bytes + 1, size));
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
	value->assign(items.substr(start, i - start));
	*at = i;
	return true;
}

// Whether a FLAGS list ("(\Seen \Flagged)") holds \Seen, in any case.
bool
HoldsSeen(const std::string& flags)
{
	Words words(flags.data(), flags.size());
	for (std::string flag = words.next(); !flag.empty(); flag = words.next()) {
		std::string bare = Upper(flag);
		bare.erase(std::remove(bare.begin(), bare.end(), '('), bare.end());
		bare.erase(std::remove(bare.begin(), bare.end(), ')'), bare.end());
		if (bare == "\\SEEN")
			return true;
	}
	return false;
}

// FETCH: "(NAME value NAME value ...)"; a name may hold a section in
// brackets ("BODY[HEADER.FIELDS (FROM SUBJECT DATE)]"). Keeps the UID,
// the body section and whether the flags say \Seen.
void
ParseFetch(std::string_view items, imapResponse* response)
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
		std::string name = Upper(std::string(items.substr(start, at - start)));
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
		} else if (name == "FLAGS") {
			response->hasFlags = true;
			response->seen = HoldsSeen(value);
		}
	}
}

// STATUS: "mailbox (NAME number NAME number ...)", the mailbox an atom, a
// quoted string or a literal. Keeps MESSAGES, UIDNEXT, UIDVALIDITY and UNSEEN;
// a response without its list keeps nothing.
void
ParseMailboxStatus(std::string_view rest, imapResponse* response)
{
	size_t at = 0;
	std::string mailbox;
	if (!FetchValue(rest, &at, &mailbox))
		return;
	size_t open = rest.find('(', at);
	size_t close = rest.find(')', at);
	if (open == std::string::npos || close == std::string::npos || close < open)
		return;
	Words items(rest.data() + open + 1, close - open - 1);
	while (!items.atEnd()) {
		std::string name = Upper(items.next());
		uint32 value = 0;
		if (!ParseNumber(items.nextView(), &value))
			continue;
		if (name == "MESSAGES")
			response->messages = value;
		else if (name == "UIDNEXT")
			response->uidNext = value;
		else if (name == "UIDVALIDITY")
			response->uidValidity = value;
		else if (name == "UNSEEN")
			response->unseen = value;
	}
	response->hasStatus = true;
	response->mailbox = Kept(mailbox);
}

bool
IsStatus(const std::string& name)
{
	return name == "OK" || name == "NO" || name == "BAD" || name == "PREAUTH" || name == "BYE";
}

}  // namespace

void
imapResponseParser::parse(const char* bytes, size_t length, imapResponse* response)
{
	response->clear();
	Words words(bytes, length);
	std::string first = words.next();
	if (first == "+") {
		response->kind = imapResponse::kContinuation;
		response->text = Kept(words.rest());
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
	else if (response->name == "STATUS")
		ParseMailboxStatus(words.rest(), response);
}

bool
imapResponseParser::mayHoldLiterals(const char* bytes, size_t length)
{
	static const char* const kWithoutStrings[] = {"OK", "NO", "BAD", "BYE", "PREAUTH", "CAPABILITY",
		"SEARCH", "FLAGS", "EXISTS", "RECENT", "EXPUNGE"};
	Words words(bytes, length);
	if (words.nextView() == "+")
		return false;
	std::string name = Upper(words.next());
	uint32 number;
	if (ParseNumber(name, &number))
		name = Upper(words.next());
	return std::none_of(std::begin(kWithoutStrings), std::end(kWithoutStrings),
		[&](const char* without) { return name == without; });
}

bool
imapResponseParser::number(std::string_view text, uint32* value)
{
	return ParseNumber(text, value);
}
