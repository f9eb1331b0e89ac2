/*
 * Turns UTF-8 bytes into code points and back. Reading takes the length from the first byte,
 * gathers six bits from each later byte and judges the finished value last; writing picks the
 * length from the value alone.
 */
#include "utf8Character.h"

namespace {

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

}  // namespace

int32
utf8Character::read(const unsigned char* bytes, int32 available, uint32* codePoint)
{
	if (available <= 0)
		return 0;
	unsigned char first = bytes[0];
	int32 length = SequenceLength(first);
	if (length == 0 || length > available)
		return 0;
	// The shift leaves the lead byte's payload bits: for E2 82 AC, 0x7f >> 3 is 0x0f, giving 2,
	// then 0x82, then 0x20AC.
	uint32 value = length == 1 ? first : first & (0x7f >> length);
	for (int32 i = 1; i < length; i++) {
		if (!isContinuation(bytes[i]))
			return 0;
		value = value << 6 | (bytes[i] & 0x3f);
	}
	static const uint32 kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
	// Some bad forms pass the lead byte check: E0 80 80 yields 0, below the three-byte minimum
	// 0x800, and F4 90 80 80 yields 0x110000.
	if (value < kSmallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
		return 0;
	*codePoint = value;
	return length;
}

void
utf8Character::append(uint32 codePoint, std::string* text)
{
	if (codePoint < 0x80) {
		*text += (char)codePoint;
		return;
	}
	int32 length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
	static const unsigned char kLead[] = {0, 0, 0xc0, 0xe0, 0xf0};
	*text += (char)(kLead[length] | codePoint >> (6 * (length - 1)));
	for (int32 shift = 6 * (length - 2); shift >= 0; shift -= 6)
		*text += (char)(0x80 | ((codePoint >> shift) & 0x3f));
}
