/*
 * Reads the decimal digits after the last "_TIME" of a startup id, and writes the caller's time
 * only on success.
 */
#include <x11/X11StartupTime.h>

bool
x11_startup_time(std::string_view startupId, unsigned long* time)
{
	size_t at = startupId.rfind("_TIME");
	if (at == std::string_view::npos)
		return false;
	std::string_view digits = startupId.substr(at + 5);
	unsigned long long value = 0;
	size_t count = 0;
	for (; count < digits.size() && digits[count] >= '0' && digits[count] <= '9'; count++) {
		value = value * 10 + (unsigned long long)(digits[count] - '0');
		// Tested at each digit, so value cannot overflow 64 bits.
		if (value > 0xffffffffull)
			return false;
	}
	if (count == 0 || value == 0)
		return false;
	*time = (unsigned long)value;
	return true;
}
