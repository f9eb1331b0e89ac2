// Feeds any bytes to the folder name codec, as a server's name and as the
// user's. Besides crashes and leaks, it traps when a name it accepts does
// not come back as itself: a server's name decoded and encoded again names
// the same folder, and the user's UTF-8 always has a server form that
// decodes to it.
#include <folderName.h>

#include <cstdint>
#include <string>

namespace {

void
CheckServerName(const std::string& wire, bool utf8Accepted)
{
	std::string name, again, back;
	if (!folderName::decoded(wire, utf8Accepted, &name))
		return;
	if (!folderName::encoded(name, utf8Accepted, &again)
		|| !folderName::decoded(again, utf8Accepted, &back) || back != name)
		__builtin_trap();
}

void
CheckUserName(const std::string& name, bool utf8Accepted)
{
	std::string wire, back;
	if (!folderName::encoded(name, utf8Accepted, &wire))
		return;
	if (!folderName::decoded(wire, utf8Accepted, &back) || back != name)
		__builtin_trap();
	for (unsigned char c : wire)
		if (!utf8Accepted && (c < 0x20 || c > 0x7e))
			__builtin_trap();
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string bytes((const char*)data, size);
	for (bool utf8Accepted : {false, true}) {
		CheckServerName(bytes, utf8Accepted);
		CheckUserName(bytes, utf8Accepted);
	}
	return 0;
}
