// Feeds any bytes to serverText. Besides crashes and leaks, it traps when a
// shown text is longer than 200 bytes and its mark, is not the text's own
// beginning, or when a traced one holds a control byte or would change if
// traced again (so it holds nothing but printable UTF-8 characters).
#include <serverText.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const std::string kEllipsis = "\xe2\x80\xa6";

void
CheckShown(const char* bytes, int32 length)
{
	BString shown = serverText::shown(bytes, length);
	std::string text(shown.String(), shown.Length());
	std::string prefix = text;
	if (length > serverText::kMaxShown) {
		if (text.size() < kEllipsis.size() || text.compare(text.size() - 3, 3, kEllipsis) != 0)
			__builtin_trap();
		prefix.resize(text.size() - kEllipsis.size());
	}
	if (prefix.size() > (size_t)serverText::kMaxShown
		|| prefix.size() + 3 < (size_t)std::min(length, serverText::kMaxShown)
		|| std::memcmp(prefix.data(), bytes, prefix.size()) != 0)
		__builtin_trap();
}

void
CheckTraced(const char* bytes, int32 length)
{
	BString traced = serverText::traced(bytes, length);
	for (int32 i = 0; i < traced.Length(); i++) {
		unsigned char c = traced[i];
		if (c < 0x20 || c == 0x7f)
			__builtin_trap();
	}
	if (serverText::traced(traced.String(), traced.Length()) != traced)
		__builtin_trap();
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// BString holds no NUL byte: the texts end at the first.
	std::string bytes((const char*)data, size);
	bytes = bytes.substr(0, bytes.find('\0'));
	CheckShown(bytes.data(), (int32)bytes.size());
	CheckTraced(bytes.data(), (int32)bytes.size());
	BString status = serverText::status(bytes.c_str());
	if (status.Length() > serverText::kMaxShown + 3 + 10)
		__builtin_trap();
	return 0;
}
