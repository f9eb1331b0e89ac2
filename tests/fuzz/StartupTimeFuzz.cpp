// Feeds any bytes to x11_startup_time as a startup id. Besides crashes,
// it traps when a time that was read is 0 or beyond 32 bits, or does not
// stand in the id after its last "_TIME" (and any zeros before it).
#include <x11/X11StartupTime.h>

#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string id((const char*)data, size);
	unsigned long time = 0;
	if (!x11_startup_time(id, &time))
		return 0;
	if (time == 0 || time > 0xfffffffful)
		__builtin_trap();
	std::string digits = std::to_string(time);
	size_t at = id.find_first_not_of('0', id.rfind("_TIME") + 5);
	if (at == std::string::npos || id.compare(at, digits.size(), digits) != 0)
		__builtin_trap();
	return 0;
}
