// Feeds any text to LayerServerAddress::parse. Besides crashes and leaks,
// it traps when a text that parses does not come back the same when its
// host and port are written again as "[host]:port".
#include <LayerServerAddress.h>

#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text((const char*)data, size);
	text = text.substr(0, text.find('\0'));
	LayerServerAddress address = LayerServerAddress::parse(text.c_str(), 110);
	if (!address.isValid())
		return 0;
	if (address.port == 0 || text.find(address.host.String()) == std::string::npos)
		__builtin_trap();
	if (address.host.FindFirst(']') >= 0)
		return 0;  // a host with "]" has no bracketed form
	std::string again =
		"[" + std::string(address.host.String()) + "]:" + std::to_string(address.port);
	LayerServerAddress back = LayerServerAddress::parse(again.c_str(), 1);
	if (!back.isValid() || back.host != address.host || back.port != address.port)
		__builtin_trap();
	return 0;
}
