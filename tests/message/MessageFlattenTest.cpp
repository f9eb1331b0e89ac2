/*
 * Checks that a BMessage comes back unchanged after being flattened and read again, through a
 * BMallocIO stream, a buffer of known size and a buffer whose size is taken from its own header.
 * Whole messages are compared by their flattened bytes, and a few lookups then confirm single
 * values. The other tests pin down limits and failures: nesting depth, a short buffer, null
 * arguments, foreign bytes and a stream that has run out.
 */
#include <Message.h>

#include "MessageTestData.h"

#include <gtest/gtest.h>

#include <string>

using message_test::flatten;
using message_test::rich_message;

namespace {

TEST(MessageFlatten, RoundTripsThroughAStream)
{
	BMessage original = rich_message();
	BMallocIO stream;
	ssize_t written = 0;
	ASSERT_EQ(original.Flatten(&stream, &written), B_OK);
	EXPECT_EQ(written, original.FlattenedSize());
	EXPECT_EQ(stream.BufferLength(), (size_t)written);

	// Flatten leaves the stream positioned after the last byte written, so reading needs a seek
	// back to the start.
	stream.Seek(0, SEEK_SET);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(&stream), B_OK);
	EXPECT_EQ(flatten(copy), flatten(original));
	EXPECT_EQ(copy.what, (uint32)'SvSr');
	EXPECT_STREQ(copy.FindString("hostname", 1), "");
	BMessage nested;
	ASSERT_EQ(copy.FindMessage("nested", &nested), B_OK);
	EXPECT_EQ(nested.what, (uint32)'nest');
	EXPECT_EQ(nested.FindInt64("big"), INT64_MAX);
}

// A string item ending in NUL bytes of its own keeps every one of them, so
// flattening what was read gives the same bytes again.
TEST(MessageFlatten, StringsEndingInNulBytesRoundTripUnchanged)
{
	// The zero total size is a placeholder that Finished() overwrites at byte 8 with the real
	// length.
	std::string flat = message_test::FlatBytes()
						   .Header(0, 1, 1)
						   .Field(B_STRING_TYPE, "s", 1)
						   .Item(std::string("ab\0\0", 4))
						   .Finished();
	BMessage read;
	ASSERT_EQ(read.Unflatten(flat.data(), (ssize_t)flat.size()), B_OK);
	EXPECT_EQ(flatten(read), flat);
	const void* data;
	ssize_t size;
	read.FindData("s", B_STRING_TYPE, &data, &size);
	// Four bytes were stored, and the item as read has one more: a terminating NUL is added in
	// memory and left out again when flattening.
	EXPECT_EQ(size, 5);

	BMessage added;
	added.AddData("s", B_STRING_TYPE, "ab\0\0", 4);
	BMessage again;
	std::string addedFlat = flatten(added);
	ASSERT_EQ(again.Unflatten(addedFlat.data(), (ssize_t)addedFlat.size()), B_OK);
	EXPECT_EQ(flatten(again), addedFlat);
}

TEST(MessageFlatten, EmptyMessageRoundTrips)
{
	BMessage empty('SvSr');
	std::string flat = flatten(empty);
	// The header alone: magic, version, total size, what and field count, 4 bytes each.
	EXPECT_EQ(flat.size(), 20u);
	// Starts with another what and a field of its own, to show that Unflatten replaces the old
	// content instead of merging into it.
	BMessage copy(1234);
	copy.AddInt32("old", 1);
	ASSERT_EQ(copy.Unflatten(flat.data(), (ssize_t)flat.size()), B_OK);
	EXPECT_EQ(copy.what, (uint32)'SvSr');
	EXPECT_TRUE(copy.IsEmpty());
}

TEST(MessageFlatten, ManyItemsAndLongStringsRoundTrip)
{
	BMessage original;
	std::string longText(100000, 'x');
	for (int32 i = 0; i < 5000; i++) {
		original.AddInt32("numbers", i);
		original.AddString("texts", i % 2 ? "" : "item");
	}
	original.AddString("long", longText.c_str());
	BMallocIO stream;
	ASSERT_EQ(original.Flatten(&stream), B_OK);
	stream.Seek(0, SEEK_SET);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(&stream), B_OK);
	int32 count = 0;
	copy.GetInfo("numbers", NULL, &count);
	EXPECT_EQ(count, 5000);
	EXPECT_EQ(copy.FindInt32("numbers", 4999), 4999);
	EXPECT_STREQ(copy.FindString("texts", 4998), "item");
	EXPECT_STREQ(copy.FindString("texts", 4999), "");
	EXPECT_EQ(copy.FindString("long"), longText);
}

TEST(MessageFlatten, NestingRoundTripsUpToTheLimit)
{
	// Each level wraps the one before; 32 levels below the top are allowed.
	BMessage level(0);
	level.AddInt32("depth", 0);
	int32 depth = 0;
	for (;;) {
		BMessage outer(depth + 1);
		if (outer.AddMessage("inner", &level) != B_OK)
			break;
		// After this step the level's what equals the number of messages nested below it; the loop
		// ends when AddMessage refuses a 33rd.
		level = outer;
		depth++;
		ASSERT_LE(depth, 100) << "no nesting limit";
	}
	EXPECT_EQ(depth, 32);

	std::string flat = flatten(level);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(flat.data(), (ssize_t)flat.size()), B_OK);
	for (int32 i = 32; i > 0; i--) {
		EXPECT_EQ(copy.what, (uint32)i);
		BMessage inner;
		ASSERT_EQ(copy.FindMessage("inner", &inner), B_OK);
		copy = inner;
	}
	// A missing field could also yield 0 here, so the HasInt32 check is what proves the innermost
	// message arrived.
	EXPECT_EQ(copy.FindInt32("depth", (int32)0), 0);
	EXPECT_TRUE(copy.HasInt32("depth"));
}

TEST(MessageFlatten, FlattenIntoASmallBufferFails)
{
	BMessage message = rich_message();
	std::string buffer((size_t)message.FlattenedSize() - 1, '\0');
	EXPECT_EQ(message.Flatten(buffer.data(), (ssize_t)buffer.size()), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten((BDataIO*)NULL), B_BAD_VALUE);
}

TEST(MessageFlatten, UnsizedUnflattenReadsTheAnnouncedSize)
{
	BMessage message = rich_message();
	std::string flat = flatten(message) + "trailing bytes that are not read";
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(flat.data()), B_OK);
	EXPECT_EQ(flatten(copy), flatten(message));
	// The cast picks the buffer overload, since a bare NULL would fit the stream pointer as well.
	EXPECT_EQ(copy.Unflatten((const char*)NULL), B_BAD_VALUE);
	EXPECT_EQ(copy.Unflatten("nope"), B_BAD_VALUE);
}

TEST(MessageFlatten, AStreamIsReadUpToTheMessageEndOnly)
{
	BMessage first(1);
	first.AddString("which", "first");
	BMessage second(2);
	second.AddString("which", "second");
	BMallocIO stream;
	ASSERT_EQ(first.Flatten(&stream), B_OK);
	ASSERT_EQ(second.Flatten(&stream), B_OK);
	stream.Seek(0, SEEK_SET);
	BMessage read;
	ASSERT_EQ(read.Unflatten(&stream), B_OK);
	EXPECT_STREQ(read.FindString("which"), "first");
	ASSERT_EQ(read.Unflatten(&stream), B_OK);
	EXPECT_STREQ(read.FindString("which"), "second");
	// The third read finds the stream at its end. It must also clear what the second read left, so
	// what falls from 2 to 0 and the fields are gone.
	EXPECT_EQ(read.Unflatten(&stream), B_BAD_VALUE);
	EXPECT_EQ(read.what, 0u);
	EXPECT_TRUE(read.IsEmpty());
}

}  // namespace
