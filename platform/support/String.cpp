// BString keeps its bytes in a std::string. Offsets and lengths that fall
// outside the string are clamped to it, so no call can read or write past
// the bytes it holds.
#include <String.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The length of text, at most maxLength bytes (maxLength < 0: no limit).
size_t
bounded_length(const char* text, int32 maxLength)
{
	if (text == NULL)
		return 0;
	// strnlen stops at maxLength, so text needs no NUL if it has at least that many bytes.
	return maxLength < 0 ? strlen(text) : strnlen(text, (size_t)maxLength);
}

// Library comparisons promise only a sign; this makes the result exactly -1, 0 or 1.
int
sign_of(int value)
{
	return (value > 0) - (value < 0);
}

// Changes ASCII letters only, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through unchanged.
char
ascii_lower(char c)
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char
ascii_upper(char c)
{
	return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

}  // namespace

BString::BString() = default;

BString::BString(const char* text)
{
	SetTo(text);
}

BString::BString(const char* text, int32 maxLength)
{
	SetTo(text, maxLength);
}

BString::BString(const BString& other) = default;

BString::BString(BString&& other) noexcept : fData(std::move(other.fData))
{
	// A moved-from std::string may hold anything, so it is cleared to leave other empty.
	other.fData.clear();
}

BString::~BString() = default;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "aé" is 61
// C3 A9: A9 & C0 is 80 and is skipped, so the result is 2.
int32
BString::CountChars() const
{
	int32 count = 0;
	for (unsigned char c : fData) {
		if ((c & 0xC0) != 0x80)
			count++;
	}
	return count;
}

BString&
BString::operator=(const BString& other)
{
	return SetTo(other);
}

BString&
BString::operator=(BString&& other) noexcept
{
	if (this != &other) {
		fData = std::move(other.fData);
		other.fData.clear();
	}
	return *this;
}

BString&
BString::operator=(const char* text)
{
	return SetTo(text);
}

BString&
BString::operator=(char c)
{
	fData.assign(1, c);
	return *this;
}

BString&
BString::SetTo(const char* text)
{
	return SetTo(text, -1);
}

BString&
BString::SetTo(const char* text, int32 maxLength)
{
	// NULL is turned into "" so that assign gets a real pointer; the string ends up empty.
	fData.assign(text == NULL ? "" : text, bounded_length(text, maxLength));
	return *this;
}

BString&
BString::SetTo(const BString& other)
{
	if (this != &other)
		fData = other.fData;
	return *this;
}

BString&
BString::SetTo(char c, int32 count)
{
	// A negative count would turn into a huge size_t; it becomes 0 and empties the string.
	fData.assign((size_t)std::max(count, (int32)0), c);
	return *this;
}

BString&
BString::Adopt(BString& from)
{
	// Without the check, adopting itself would end in clear() and lose the text.
	if (this != &from) {
		fData = std::move(from.fData);
		from.fData.clear();
	}
	return *this;
}

BString&
BString::operator+=(const BString& other)
{
	return Append(other);
}

BString&
BString::operator+=(const char* text)
{
	return Append(text);
}

BString&
BString::operator+=(char c)
{
	fData.push_back(c);
	return *this;
}

BString&
BString::Append(const BString& other)
{
	fData.append(other.fData);
	return *this;
}

BString&
BString::Append(const char* text)
{
	return Append(text, -1);
}

BString&
BString::Append(const char* text, int32 length)
{
	if (text != NULL)
		fData.append(text, bounded_length(text, length));
	return *this;
}

BString&
BString::Append(char c, int32 count)
{
	fData.append((size_t)std::max(count, (int32)0), c);
	return *this;
}

BString&
BString::Prepend(const char* text)
{
	return Insert(text, 0);
}

BString&
BString::Prepend(const BString& other)
{
	fData.insert(0, other.fData);
	return *this;
}

BString&
BString::Insert(const char* text, int32 position)
{
	// On "abc" position 99 becomes 3 and -5 becomes 0; without the clamp, insert would throw for
	// an offset past the end.
	if (text != NULL)
		fData.insert((size_t)std::clamp(position, (int32)0, Length()), text);
	return *this;
}

BString&
BString::Insert(char c, int32 count, int32 position)
{
	fData.insert((size_t)std::clamp(position, (int32)0, Length()),
		(size_t)std::max(count, (int32)0), c);
	return *this;
}

BString&
BString::operator<<(const char* text)
{
	return Append(text);
}

BString&
BString::operator<<(const BString& other)
{
	return Append(other);
}

BString&
BString::operator<<(char c)
{
	fData.push_back(c);
	return *this;
}

BString&
BString::operator<<(int value)
{
	fData += std::to_string(value);
	return *this;
}

BString&
BString::operator<<(unsigned int value)
{
	fData += std::to_string(value);
	return *this;
}

BString&
BString::operator<<(long value)
{
	fData += std::to_string(value);
	return *this;
}

BString&
BString::operator<<(unsigned long value)
{
	fData += std::to_string(value);
	return *this;
}

BString&
BString::operator<<(long long value)
{
	fData += std::to_string(value);
	return *this;
}

BString&
BString::operator<<(unsigned long long value)
{
	fData += std::to_string(value);
	return *this;
}

BString&
BString::operator<<(float value)
{
	return *this << (double)value;
}

// Floating-point numbers are written with two decimals, as the API does.
BString&
BString::operator<<(double value)
{
	char buffer[64];
	snprintf(buffer, sizeof(buffer), "%.2f", value);
	fData += buffer;
	return *this;
}

BString&
BString::Truncate(int32 newLength, bool /*lazy*/)
{
	// Only shortens: a length beyond the end changes nothing, a negative one empties the string.
	if (newLength < Length())
		fData.resize((size_t)std::max(newLength, (int32)0));
	return *this;
}

BString&
BString::Remove(int32 from, int32 length)
{
	// erase cuts length at the end, so Remove(2, 10) on "hello" leaves "he". A negative from
	// removes nothing; it is not moved to 0.
	if (from >= 0 && from < Length() && length > 0)
		fData.erase((size_t)from, (size_t)length);
	return *this;
}

BString&
BString::RemoveFirst(const char* text)
{
	if (text == NULL || *text == '\0')
		return *this;
	size_t at = fData.find(text);
	if (at != std::string::npos)
		fData.erase(at, strlen(text));
	return *this;
}

BString&
BString::RemoveAll(const char* text)
{
	// One pass only: removing "ab" from "aabb" leaves "ab", which is not looked at again.
	return ReplaceAll(text, "");
}

BString&
BString::MoveInto(BString& into, int32 from, int32 length)
{
	CopyInto(into, from, length);
	// If into is this string, CopyInto has already cut it down to the piece, and Remove would then
	// take bytes out of the result.
	if (&into != this)
		Remove(from, length);
	return into;
}

void
BString::MoveInto(char* into, int32 from, int32 length)
{
	CopyInto(into, from, length);
	Remove(from, length);
}

BString&
BString::CopyInto(BString& into, int32 from, int32 length) const
{
	// from == Length() is allowed and gives an empty piece; beyond it, substr would throw.
	if (from < 0 || from > Length() || length < 0)
		into.fData.clear();
	else
		into.fData = fData.substr((size_t)from, (size_t)length);
	return into;
}

// Copies the bytes only; no NUL is added.
void
BString::CopyInto(char* into, int32 from, int32 length) const
{
	if (into == NULL || from < 0 || from > Length() || length <= 0)
		return;
	// Copies fewer bytes when the string ends first, so into needs room for length bytes at most.
	fData.copy(into, (size_t)length, (size_t)from);
}

int32
BString::FindFirst(const char* text, int32 fromOffset) const
{
	if (text == NULL || fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t at = fData.find(text, (size_t)fromOffset);
	return at == std::string::npos ? B_ERROR : (int32)at;
}

int32
BString::FindFirst(const BString& text, int32 fromOffset) const
{
	if (fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t at = fData.find(text.fData, (size_t)fromOffset);
	return at == std::string::npos ? B_ERROR : (int32)at;
}

int32
BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	size_t at = fData.find(c, (size_t)fromOffset);
	return at == std::string::npos ? B_ERROR : (int32)at;
}

int32
BString::FindLast(const char* text) const
{
	if (text == NULL)
		return B_ERROR;
	// Gives where the last match starts: "bc" in "abcabc" is found at 4.
	size_t at = fData.rfind(text);
	return at == std::string::npos ? B_ERROR : (int32)at;
}

int32
BString::FindLast(char c) const
{
	size_t at = fData.rfind(c);
	return at == std::string::npos ? B_ERROR : (int32)at;
}

int32
BString::IFindFirst(const char* text, int32 fromOffset) const
{
	if (text == NULL || fromOffset < 0 || fromOffset > Length())
		return B_ERROR;
	auto equal = [](char a, char b) { return ascii_lower(a) == ascii_lower(b); };
	auto at =
		std::search(fData.begin() + fromOffset, fData.end(), text, text + strlen(text), equal);
	// An empty text matches where the search starts, which may be end() as well; the *text test
	// keeps that apart from a miss, for which search returns end() too.
	return at == fData.end() && *text != '\0' ? B_ERROR : (int32)(at - fData.begin());
}

BString&
BString::ReplaceFirst(const char* old, const char* with)
{
	if (old == NULL || *old == '\0' || with == NULL)
		return *this;
	size_t at = fData.find(old);
	if (at != std::string::npos)
		fData.replace(at, strlen(old), with);
	return *this;
}

BString&
BString::ReplaceAll(const char* old, const char* with)
{
	// An empty old would match at every offset, and the loop below would never end.
	if (old == NULL || *old == '\0' || with == NULL)
		return *this;
	size_t oldLength = strlen(old);
	size_t withLength = strlen(with);
	// The search goes on behind the inserted text, so a replacement that contains old is not
	// replaced again: "a" by "aa" turns "aba" into "aabaa" and stops.
	for (size_t at = fData.find(old); at != std::string::npos;
		 at = fData.find(old, at + withLength)) {
		fData.replace(at, oldLength, with);
	}
	return *this;
}

BString&
BString::ReplaceAll(char old, char with)
{
	std::replace(fData.begin(), fData.end(), old, with);
	return *this;
}

BString&
BString::ToLower()
{
	std::transform(fData.begin(), fData.end(), fData.begin(), ascii_lower);
	return *this;
}

BString&
BString::ToUpper()
{
	std::transform(fData.begin(), fData.end(), fData.begin(), ascii_upper);
	return *this;
}

int
BString::Compare(const BString& other) const
{
	return sign_of(fData.compare(other.fData));
}

int
BString::Compare(const char* text) const
{
	return sign_of(fData.compare(text == NULL ? "" : text));
}

int
BString::Compare(const char* text, int32 length) const
{
	if (length <= 0)
		return 0;
	// strncmp stops at a NUL, while Compare(const BString&) also compares the bytes after one.
	return sign_of(strncmp(String(), text == NULL ? "" : text, (size_t)length));
}

int
BString::ICompare(const char* text) const
{
	// strcasecmp follows the locale, whereas IFindFirst folds ASCII letters only.
	return sign_of(strcasecmp(String(), text == NULL ? "" : text));
}

char
BString::ByteAt(int32 index) const
{
	return (index >= 0 && index < Length()) ? fData[(size_t)index] : '\0';
}

char*
BString::LockBuffer(int32 maxLength)
{
	// Grows the string with NUL bytes to give the caller room, and never shortens it. Until
	// UnlockBuffer sets the real length those bytes count as text, and another change to the
	// string may move the buffer.
	if (maxLength > Length())
		fData.resize((size_t)maxLength);
	return fData.data();
}

BString&
BString::UnlockBuffer(int32 length)
{
	// A negative length means up to the first NUL: after LockBuffer(10) on an empty string and
	// writing "abc" with its NUL, the length becomes 3. A length above the buffer's size is held
	// to it, so resize never grows the string.
	size_t newLength = length < 0 ? strlen(fData.c_str()) : (size_t)length;
	fData.resize(std::min(newLength, fData.size()));
	return *this;
}

// Lets a C string stand on the left by swapping the sides.
bool
operator==(const char* text, const BString& string)
{
	return string == text;
}

bool
operator!=(const char* text, const BString& string)
{
	return string != text;
}
