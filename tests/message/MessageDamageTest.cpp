// Unflatten of damaged, cut and made-up bytes: it reports the damage, keeps
// what was read whole before it, and never crashes or allocates what the
// bytes only claim.
#include <Message.h>

#include "MessageTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

using message_test::FlatBytes;
using message_test::flatten;
using message_test::int32_bytes;
using message_test::rich_message;

namespace {

// Adds up the items of all fields by walking the indexes until GetInfo fails. A nested message
// counts as one item, whatever it holds.
int32
count_items(const BMessage& message)
{
	int32 total = 0;
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++)
		total += count;
	return total;
}

// True when partial holds a leading part of original: the same first fields
// in the same order, each whole but the last, whose items are a prefix.
testing::AssertionResult
is_leading_part(const BMessage& partial, const BMessage& original)
{
	char* name;
	type_code type;
	int32 count;
	// An empty partial has no fields to compare and passes, which is right for cuts that come
	// before the first whole item.
	int32 fields = partial.CountNames(B_ANY_TYPE);
	for (int32 i = 0; i < fields; i++) {
		partial.GetInfo(B_ANY_TYPE, i, &name, &type, &count);
		char* originalName;
		type_code originalType;
		int32 originalCount;
		if (original.GetInfo(B_ANY_TYPE, i, &originalName, &originalType, &originalCount) != B_OK
			|| strcmp(name, originalName) != 0 || type != originalType)
			return testing::AssertionFailure() << "field " << i << " (" << name << ") differs";
		// Only the last field may be short. If the original has two items in a field, one is fine
		// when that field ends partial, but wrong when another field follows, since the reader
		// would have gone on past a loss.
		if (count > originalCount || (i < fields - 1 && count != originalCount))
			return testing::AssertionFailure() << "field " << name << " has " << count << " items";
		for (int32 item = 0; item < count; item++) {
			const void* a;
			const void* b;
			ssize_t aSize, bSize;
			partial.FindData(name, type, item, &a, &aSize);
			original.FindData(name, type, item, &b, &bSize);
			// Sizes are compared first so that memcmp stays inside both items.
			if (aSize != bSize || memcmp(a, b, (size_t)aSize) != 0)
				return testing::AssertionFailure() << name << "[" << item << "] differs";
		}
	}
	return testing::AssertionSuccess();
}

status_t
unflatten_stream(BMessage& message, const std::string& bytes)
{
	// The stream reads straight from bytes, which must stay alive and unchanged until Unflatten
	// returns.
	BMemoryIO stream(bytes.data(), bytes.size());
	return message.Unflatten(&stream);
}

struct NotMessageCase {
	const char* what;
	std::string bytes;
};

class MessageNotAMessage : public testing::TestWithParam<NotMessageCase> {};

TEST_P(MessageNotAMessage, IsBadValueAndLeavesTheMessageEmpty)
{
	const std::string& bytes = GetParam().bytes;
	// The message starts with a code and a field of its own, so the checks show that a failed
	// Unflatten clears old content and does not just add nothing.
	BMessage fromBuffer('old ');
	fromBuffer.AddInt32("old", 1);
	EXPECT_EQ(fromBuffer.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_BAD_VALUE);
	EXPECT_TRUE(fromBuffer.IsEmpty());
	EXPECT_EQ(fromBuffer.what, 0u);
	BMessage fromStream('old ');
	EXPECT_EQ(unflatten_stream(fromStream, bytes), B_BAD_VALUE);
	EXPECT_TRUE(fromStream.IsEmpty());
	EXPECT_EQ(fromStream.what, 0u);
}

// The last two cases differ from a message in one respect each. "wrong magic" is a flattened
// message with its first four bytes swapped, and "other version" has the right magic followed by a
// 2.
INSTANTIATE_TEST_SUITE_P(Table, MessageNotAMessage,
	testing::Values(NotMessageCase{"empty", ""}, NotMessageCase{"magic alone", "PlkM"},
		NotMessageCase{"text", "hostname=pop.example.org\nusername=anna\n"},
		NotMessageCase{"zeros", std::string(64, '\0')},
		NotMessageCase{"wrong magic", "PlkN" + flatten(rich_message()).substr(4)},
		NotMessageCase{"other version",
			FlatBytes().Bytes("PlkM").UInt32(2).UInt32(20).UInt32(0).UInt32(0).Raw()}));

TEST(MessageDamage, EveryCutKeepsTheLeadingFieldsAndReportsIt)
{
	BMessage original = rich_message();
	std::string flat = flatten(original);
	int32 previousItems = 0;
	// The full length is left out, so each pass is a real cut.
	for (size_t length = 0; length < flat.size(); length++) {
		std::string cut = flat.substr(0, length);
		BMessage partial;
		status_t status = partial.Unflatten(cut.data(), (ssize_t)cut.size());
		// The first 8 bytes are the magic and version. A cut at 7 cannot be told from a foreign
		// file and is B_BAD_VALUE; a cut at 8 is known to be a message and is B_BAD_DATA.
		EXPECT_EQ(status, length < 8 ? B_BAD_VALUE : B_BAD_DATA) << "cut at " << length;
		EXPECT_TRUE(is_leading_part(partial, original)) << "cut at " << length;
		// The header is 20 bytes long, and from there on the what code must survive.
		if (length >= 20) {
			EXPECT_EQ(partial.what, (uint32)'SvSr') << "cut at " << length;
		}
		int32 items = count_items(partial);
		// One more byte may complete an item but must not cost one.
		EXPECT_GE(items, previousItems) << "cut at " << length;
		previousItems = items;

		BMessage fromStream;
		EXPECT_EQ(unflatten_stream(fromStream, cut), status) << "cut at " << length;
		// Comparing the flattened forms shows that both readers kept the same content, not only
		// the same number of items.
		EXPECT_EQ(flatten(fromStream), flatten(partial)) << "cut at " << length;
	}
	// The longest cut lacks a single byte, which can only belong to the last item.
	EXPECT_EQ(previousItems, count_items(original) - 1) << "the last item is lost, no other";
}

TEST(MessageDamage, FlippedBytesNeverCrash)
{
	std::string flat = flatten(rich_message());
	for (size_t at = 0; at < flat.size(); at++) {
		// Flips the lowest bit, the highest bit and then all bits of each byte. B_OK is allowed
		// because a flip inside a string, for example, can leave a well-formed message.
		for (unsigned char mask : {0x01, 0x80, 0xFF}) {
			std::string damaged = flat;
			damaged[at] = char(damaged[at] ^ mask);
			BMessage message;
			status_t status = message.Unflatten(damaged.data(), (ssize_t)damaged.size());
			EXPECT_TRUE(status == B_OK || status == B_BAD_DATA || status == B_BAD_VALUE)
				<< "byte " << at << ": " << strstatus(status);
			BMessage fromStream;
			EXPECT_EQ(unflatten_stream(fromStream, damaged), status) << "byte " << at;
		}
	}
}

TEST(MessageDamage, RandomBytesNeverCrash)
{
	// The fixed seed gives the same bytes on each run, so a failure can be repeated.
	std::mt19937 random(20240611);
	std::string validStart = flatten(rich_message()).substr(0, 20);
	for (int round = 0; round < 20000; round++) {
		std::string bytes(random() % 300, '\0');
		for (char& c : bytes)
			c = char(random());
		// Random bytes hardly ever start with the right magic. Even rounds get it put in front, so
		// that they reach the code that reads the rest.
		if (round % 2 == 0)
			bytes = validStart.substr(0, 8) + bytes;  // passes the magic and version
		BMessage message;
		status_t status = message.Unflatten(bytes.data(), (ssize_t)bytes.size());
		ASSERT_TRUE(status == B_OK || status == B_BAD_DATA || status == B_BAD_VALUE)
			<< strstatus(status);
	}
}

struct HugeCase {
	const char* what;
	std::string bytes;
	status_t expected;
	// What count_items must find after the failure: items that were whole before the false claim
	// took effect.
	int32 itemsKept;
};

class MessageHugeClaim : public testing::TestWithParam<HugeCase> {};

// The claims are of gigabytes; a reader that believed one would allocate it.
TEST_P(MessageHugeClaim, FailsWithoutBelievingIt)
{
	const HugeCase& c = GetParam();
	BMessage message;
	EXPECT_EQ(message.Unflatten(c.bytes.data(), (ssize_t)c.bytes.size()), c.expected);
	EXPECT_EQ(count_items(message), c.itemsKept);
	BMessage fromStream;
	EXPECT_EQ(unflatten_stream(fromStream, c.bytes), c.expected);
	EXPECT_EQ(count_items(fromStream), c.itemsKept);
}

// As a signed 32-bit number this is -16, and adding 16 to it wraps to 0, so it also catches sign
// and overflow mistakes in size checks.
const uint32 kHuge = 0xFFFFFFF0u;

// Header takes the total size, the what code and the field count. A field is written as type, name
// length, name and item count, and an item as its size and bytes; each case puts kHuge in one of
// these places. Items that are really there are kept: "item count" claims billions, holds two and
// must yield two.
INSTANTIATE_TEST_SUITE_P(Table, MessageHugeClaim,
	testing::Values(HugeCase{"field count", FlatBytes().Header(20, 1, kHuge).Raw(), B_BAD_DATA, 0},
		HugeCase{"total size",
			FlatBytes().Header(kHuge, 1, 1).Field(B_INT32_TYPE, "n", 1).Item(int32_bytes(5)).Raw(),
			B_BAD_DATA, 1},
		HugeCase{"item count",
			FlatBytes()
				.Header(0, 1, 1)
				.Field(B_INT32_TYPE, "n", kHuge)
				.Item(int32_bytes(5))
				.Item(int32_bytes(6))
				.Finished(),
			B_BAD_DATA, 2},
		HugeCase{"item size",
			FlatBytes()
				.Header(0, 1, 2)
				.Field(B_INT32_TYPE, "n", 1)
				.Item(int32_bytes(5))
				.Field(B_STRING_TYPE, "s", 1)
				.UInt32(kHuge)
				.Bytes("abc")
				.Finished(),
			B_BAD_DATA, 1},
		HugeCase{"name length",
			FlatBytes().Header(0, 1, 1).UInt32(B_INT32_TYPE).UInt32(kHuge).Bytes("name").Finished(),
			B_BAD_DATA, 0}));

TEST(MessageDamage, AStreamIsReadInBoundedPieces)
{
	// A stream that records the largest read asked of it.
	class RecordingStream : public BMemoryIO {
	public:
		RecordingStream(const std::string& bytes) : BMemoryIO(bytes.data(), bytes.size()) {}
		// Unflatten reads through the virtual call, so each request passes here before the base
		// class serves it.
		ssize_t Read(void* buffer, size_t size) override
		{
			largest = std::max(largest, size);
			return BMemoryIO::Read(buffer, size);
		}
		size_t largest = 0;
	};
	// The claimed total is far larger than the real 200000-byte item, so the reader can size its
	// buffer neither by the claim nor by the whole item.
	std::string bytes = FlatBytes()
							.Header(kHuge, 1, 1)
							.Field(B_STRING_TYPE, "s", 1)
							.Item(std::string(200000, 'x'))
							.Raw();
	RecordingStream stream(bytes);
	BMessage message;
	EXPECT_EQ(message.Unflatten(&stream), B_BAD_DATA);
	EXPECT_STREQ(message.FindString("s"), std::string(200000, 'x').c_str());
	// With at most 65536 bytes a read, the string takes at least four reads.
	EXPECT_LE(stream.largest, 64u * 1024);
}

struct BadContentCase {
	const char* what;
	std::string bytes;
	int32 itemsKept;
};

class MessageBadContent : public testing::TestWithParam<BadContentCase> {};

TEST_P(MessageBadContent, IsBadDataWithTheItemsBeforeIt)
{
	const BadContentCase& c = GetParam();
	BMessage message;
	EXPECT_EQ(message.Unflatten(c.bytes.data(), (ssize_t)c.bytes.size()), B_BAD_DATA);
	EXPECT_EQ(count_items(message), c.itemsKept);
	// FindInt32 gives 0 for a missing field, which stands for the case where nothing was kept.
	EXPECT_EQ(message.FindInt32("first"), c.itemsKept > 0 ? 1 : 0);
}

FlatBytes
with_first_field(uint32 fieldCount)
{
	// Returns an open builder: the caller appends the rest and ends it. fieldCount must include
	// "first" itself, so it is 2 when one more field follows.
	return FlatBytes()
		.Header(0, 'test', fieldCount)
		.Field(B_INT32_TYPE, "first", 1)
		.Item(int32_bytes(1));
}

// A message nested depth levels deep, by hand.
std::string
nested_bytes(int depth)
{
	// Starts with an empty message and wraps it from the inside out, so depth 0 gives just that
	// empty message and 40 gives 41 headers.
	std::string inner = FlatBytes().Header(0, 0, 0).Finished();
	for (int i = 0; i < depth; i++)
		inner = FlatBytes().Header(0, 0, 1).Field(B_MESSAGE_TYPE, "m", 1).Item(inner).Finished();
	return inner;
}

// The damage comes after "first" in all cases but the last, so that one item survives. "NUL in a
// name" passes the length 3, as the string would otherwise end at the NUL. "bytes no field
// accounts for" has a right field count but text after the last field. The last case claims 12
// bytes, less than the 20 of the header itself.
INSTANTIATE_TEST_SUITE_P(Table, MessageBadContent,
	testing::Values(BadContentCase{"int32 of 3 bytes",
						with_first_field(2).Field(B_INT32_TYPE, "second", 1).Item("abc").Finished(),
						1},
		BadContentCase{"same name, other type",
			with_first_field(2).Field(B_STRING_TYPE, "first", 1).Item("x").Finished(), 1},
		BadContentCase{"NUL in a name",
			with_first_field(2)
				.Field(B_INT32_TYPE, std::string("a\0b", 3), 1)
				.Item(int32_bytes(2))
				.Finished(),
			1},
		BadContentCase{"nested garbage",
			with_first_field(2)
				.Field(B_MESSAGE_TYPE, "m", 1)
				.Item("garbage garbage garbage")
				.Finished(),
			1},
		BadContentCase{"nested too deep",
			with_first_field(2).Field(B_MESSAGE_TYPE, "m", 1).Item(nested_bytes(40)).Finished(), 1},
		BadContentCase{"bytes no field accounts for",
			with_first_field(1).Bytes("left over").Finished(), 1},
		BadContentCase{"total size below the header", FlatBytes().Header(12, 'test', 0).Raw(), 0}));

}  // namespace
