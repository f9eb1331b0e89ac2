// Feeds any bytes to BMessage::Unflatten, from memory and from a stream.
// Besides crashes, leaks and over-allocation (the fuzzer's own checks), it
// traps when:
// - the two ways of reading disagree,
// - what Unflatten kept does not flatten into a message that reads back
//   whole and the same.
#include <Message.h>

#include <cstdint>
#include <string>

namespace {

std::string
flatten(const BMessage& message)
{
	std::string bytes((size_t)message.FlattenedSize(), '\0');
	if (message.Flatten(bytes.data(), (ssize_t)bytes.size()) != B_OK)
		__builtin_trap();
	return bytes;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage fromBuffer;
	status_t status = fromBuffer.Unflatten((const char*)data, (ssize_t)size);
	if (status != B_OK && status != B_BAD_VALUE && status != B_BAD_DATA)
		__builtin_trap();
	if (status == B_BAD_VALUE && (!fromBuffer.IsEmpty() || fromBuffer.what != 0))
		__builtin_trap();

	BMemoryIO stream(data, size);
	BMessage fromStream;
	if (fromStream.Unflatten(&stream) != status)
		__builtin_trap();

	std::string kept = flatten(fromBuffer);
	if (flatten(fromStream) != kept)
		__builtin_trap();

	BMessage again;
	if (again.Unflatten(kept.data(), (ssize_t)kept.size()) != B_OK || flatten(again) != kept)
		__builtin_trap();
	return 0;
}
