#include "serverText.h"

#include <cstdio>
#include <cstring>

namespace {

const char kErrorStart[] = "**ERROR ";
const char kErrorEnd[] = "**";

bool
IsContinuation(unsigned char byte)
{
	return (byte & 0xc0) == 0x80;
}

// The length of the character whose first byte is first; 0 for a byte
// that cannot begin one (a continuation byte, an overlong form's lead).
int32
SequenceLength(unsigned char first)
{
	if (first < 0x80)
		return 1;
	if (first < 0xc2)
		return 0;
	if (first < 0xe0)
		return 2;
	if (first < 0xf0)
		return 3;
	return first < 0xf5 ? 4 : 0;
}

// The length of the well-formed UTF-8 character at bytes (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0 when none
// begins there. *codePoint gets the character.
int32
CharacterLength(const unsigned char* bytes, int32 available, uint32* codePoint)
{
	unsigned char first = bytes[0];
	int32 length = SequenceLength(first);
	if (length == 0 || length > available)
		return 0;
	uint32 value = length == 1 ? first : first & (0x7f >> length);
	for (int32 i = 1; i < length; i++) {
		if (!IsContinuation(bytes[i]))
			return 0;
		value = value << 6 | (bytes[i] & 0x3f);
	}
	static const uint32 kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
	if (value < kSmallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
		return 0;
	*codePoint = value;
	return length;
}

// C0, DEL and C1: what a terminal may act on.
bool
IsControl(uint32 codePoint)
{
	return codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0);
}

}  // namespace

BString
serverText::shown(const char* bytes, int32 length)
{
	if (length <= kMaxShown)
		return BString(bytes, length);
	// A character is at most 4 bytes long: its first byte is at most 3
	// bytes before the cut. Without one there the bytes are no text.
	int32 cut = kMaxShown;
	while (cut > kMaxShown - 3 && IsContinuation(bytes[cut]))
		cut--;
	if (IsContinuation(bytes[cut]))
		cut = kMaxShown;
	BString text(bytes, cut);
	text << "…";
	return text;
}

BString
serverText::status(const char* text)
{
	size_t length = strlen(text);
	const size_t marks = sizeof kErrorStart - 1 + sizeof kErrorEnd - 1;
	if (length < marks || strncmp(text, kErrorStart, sizeof kErrorStart - 1) != 0
		|| strcmp(text + length - (sizeof kErrorEnd - 1), kErrorEnd) != 0)
		return shown(text, (int32)length);
	BString status(kErrorStart);
	status << shown(text + sizeof kErrorStart - 1, (int32)(length - marks)) << kErrorEnd;
	return status;
}

BString
serverText::traced(const char* bytes, int32 length)
{
	const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes);
	BString line;
	for (int32 i = 0; i < length;) {
		uint32 codePoint = 0;
		int32 character = CharacterLength(data + i, length - i, &codePoint);
		if (character > 0 && !IsControl(codePoint)) {
			line.Append(bytes + i, character);
			i += character;
			continue;
		}
		char escaped[5];
		std::snprintf(escaped, sizeof escaped, "\\x%02x", data[i]);
		line << escaped;
		i++;
	}
	return line;
}
