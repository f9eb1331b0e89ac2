/*
 * Exercises two in-memory streams, the growing BMallocIO and BMemoryIO over a caller's fixed
 * array, comparing returned counts, positions and stored bytes. The steps within a test depend on
 * their order, because sequential calls continue from the position the earlier ones left.
 */
#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MallocIO, GrowsZeroFillsAndReadsBack)
{
	BMallocIO io;
	EXPECT_EQ(io.Write("abc", 3), 3);
	// Bytes 3 to 5 were never written and must read as zeros; the length becomes 6 + 2 = 8.
	EXPECT_EQ(io.WriteAt(6, "xy", 2), 2);
	ASSERT_EQ(io.BufferLength(), 8u);
	EXPECT_EQ(std::string((const char*)io.Buffer(), 8), std::string("abc\0\0\0xy", 8));

	EXPECT_EQ(io.Seek(1, SEEK_SET), 1);
	char buffer[16] = {};
	// From position 1 only 7 of the 8 bytes remain, so a request for 16 comes back short rather
	// than failing.
	EXPECT_EQ(io.Read(buffer, sizeof(buffer)), 7);
	EXPECT_EQ(io.Position(), 8);
	EXPECT_EQ(io.Read(buffer, sizeof(buffer)), 0);
	EXPECT_EQ(io.ReadAt(100, buffer, 1), 0);
	EXPECT_EQ(io.ReadAt(-1, buffer, 1), B_BAD_VALUE);

	off_t size = 0;
	EXPECT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 8);
	EXPECT_EQ(io.Position(), 8);
	EXPECT_EQ(io.SetSize(2), B_OK);
	EXPECT_EQ(io.BufferLength(), 2u);
	// The end is now 2, so this lands on 1; going back 5 from there would give -4, which is
	// refused.
	EXPECT_EQ(io.Seek(-1, SEEK_END), 1);
	EXPECT_EQ(io.Seek(-5, SEEK_CUR), B_BAD_VALUE);
}

TEST(MallocIO, ManySmallWritesKeepEveryByte)
{
	BMallocIO io;
	std::string expected;
	for (int i = 0; i < 10000; i++) {
		char c = char('a' + i % 26);
		ASSERT_EQ(io.Write(&c, 1), 1);
		expected += c;
	}
	EXPECT_EQ(std::string((const char*)io.Buffer(), io.BufferLength()), expected);
}

TEST(MemoryIO, WritesStopAtTheBufferEnd)
{
	char storage[4] = {'-', '-', '-', '-'};
	BMemoryIO io(storage, sizeof(storage));
	EXPECT_EQ(io.Seek(2, SEEK_SET), 2);
	// Two bytes fit between position 2 and the end of the array, so "c" is dropped and the count
	// says so.
	EXPECT_EQ(io.Write("abc", 3), 2);
	EXPECT_EQ(std::string(storage, 4), "--ab");
	EXPECT_EQ(io.Write("x", 1), 0);
	EXPECT_EQ(io.SetSize(5), B_BAD_VALUE);
	// Shrinking moves the logical end: the read below gets 3 bytes although the array has 4.
	EXPECT_EQ(io.SetSize(3), B_OK);
	char buffer[8];
	EXPECT_EQ(io.ReadAt(0, buffer, sizeof(buffer)), 3);
}

TEST(MemoryIO, ReadOnlyBufferRefusesWrites)
{
	const char text[] = "hello";
	BMemoryIO io(text, 5);
	char buffer[8] = {};
	EXPECT_EQ(io.Read(buffer, 3), 3);
	EXPECT_STREQ(buffer, "hel");
	EXPECT_EQ(io.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.SetSize(1), B_NOT_ALLOWED);
	EXPECT_EQ(io.Read(buffer, 8), 2);
	EXPECT_EQ(io.Read(buffer, 8), 0);
}

}  // namespace
