#include "serverText.h"

#include "utf8Character.h"

#include <cstdio>
#include <cstring>

namespace {

const char kErrorStart[] = "**ERROR ";
const char kErrorEnd[] = "**";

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
	while (cut > kMaxShown - 3 && utf8Character::isContinuation(bytes[cut]))
		cut--;
	if (utf8Character::isContinuation(bytes[cut]))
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
		int32 character = utf8Character::read(data + i, length - i, &codePoint);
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
