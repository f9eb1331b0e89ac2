// Feeds any bytes to the identifier cache file's reader. Besides crashes
// and leaks (the fuzzer's own checks), it traps when bytes the reader takes
// for a whole file do not read back the same from what the writer makes of
// the lists it read (for a file of today's form: byte for byte), or when
// bytes it refuses still leave identifiers in a list.
#include <identifierCache.h>
#include <identifierList.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool
Same(const identifierList& one, const identifierList& other)
{
	if (one.count() != other.count())
		return false;
	for (int32 i = 0; i < one.count(); i++) {
		int32 length = 0, otherLength = 0;
		const char* bytes = one.itemAt(i, &length);
		const char* otherBytes = other.itemAt(i, &otherLength);
		if (length != otherLength || memcmp(bytes, otherBytes, (size_t)length) != 0)
			return false;
	}
	return true;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	identifierList list, unseen;
	list.append("left from before");
	unseen.append("left from before");
	bool whole = identifierCache::parse((const char*)data, size, &list, &unseen);
	if (!whole && (!list.isEmpty() || !unseen.isEmpty()))
		__builtin_trap();
	if (!whole)
		return 0;
	std::string written = identifierCache::format(list, unseen);
	bool today = size >= 8 && memcmp(data, "PelkIDs2", 8) == 0;
	if (today && written != std::string((const char*)data, size))
		__builtin_trap();
	identifierList listBack, unseenBack;
	if (!identifierCache::parse(written.data(), written.size(), &listBack, &unseenBack)
		|| !Same(list, listBack) || !Same(unseen, unseenBack))
		__builtin_trap();
	return 0;
}
