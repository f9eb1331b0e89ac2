// Feeds any bytes to the header summary as a message's header. Besides
// crashes and leaks, it traps when what comes out is not safe to show:
// text that is not UTF-8, a control character, or a subject past its bound.
#include <headerSummary.h>

#include <cstdint>
#include <string>

namespace {

// Whether text is UTF-8 without control characters, and its length in
// characters.
bool
Showable(const std::string& text, size_t* characters)
{
	*characters = 0;
	for (size_t at = 0; at < text.size(); (*characters)++) {
		unsigned char first = text[at];
		if (first < 0x20 || first == 0x7f || (first >= 0x80 && first < 0xC2) || first > 0xF4)
			return false;
		size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
		if (at + length > text.size())
			return false;
		for (size_t i = 1; i < length; i++)
			if (((unsigned char)text[at + i] & 0xC0) != 0x80)
				return false;
		if (first == 0xC2 && (unsigned char)text[at + 1] < 0xA0)
			return false;
		at += length;
	}
	return true;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	headerSummary summary = headerSummary::fromHeader((const char*)data, size);
	size_t senderLength, subjectLength;
	if (!Showable(summary.sender, &senderLength) || !Showable(summary.subject, &subjectLength)
		|| subjectLength > headerSummary::kMaxSubject + 1)
		__builtin_trap();
	return 0;
}
