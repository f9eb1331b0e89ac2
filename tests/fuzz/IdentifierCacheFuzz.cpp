// Feeds any bytes to the identifier cache file's reader. Besides crashes
// and leaks (the fuzzer's own checks), it traps when bytes the reader takes
// for a whole file do not come back byte for byte from the list it read, or
// when bytes it refuses still leave identifiers in the list.
#include <identifierCache.h>
#include <identifierList.h>

#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	identifierList list;
	list.append("left from before");
	bool whole = identifierCache::parse((const char*)data, size, &list);
	if (!whole && !list.isEmpty())
		__builtin_trap();
	if (whole && identifierCache::format(list) != std::string((const char*)data, size))
		__builtin_trap();
	return 0;
}
