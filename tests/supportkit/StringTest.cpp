/*
 * Checks BString mainly through tables: each StringCase builds a string in a function and gives
 * the bytes it must hold, and each FindCase gives a search and its expected offset. The
 * parameterized tests run once per row, so a new case needs only a new row. The plain tests at the
 * end cover what does not fit a table: comparison signs, raw buffers, UTF-8 counting and moves.
 * Lengths and offsets are in bytes throughout, except for CountChars().
 */
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The string is made by a function so that BString code runs inside the test, not while the table
// is initialized. The length is stated separately because expected may contain NUL bytes.
struct StringCase {
	const char* what;
	std::function<BString()> make;
	const char* expected;
	int32 expectedLength;
};

class StringOperation : public testing::TestWithParam<StringCase> {};

TEST_P(StringOperation, GivesTheExpectedBytes)
{
	const StringCase& c = GetParam();
	BString result = c.make();
	EXPECT_EQ(result.Length(), c.expectedLength) << c.what;
	// Both sides are built with explicit lengths, so bytes after an embedded NUL are compared too.
	EXPECT_EQ(std::string(result.String(), (size_t)result.Length()),
		std::string(c.expected, (size_t)c.expectedLength))
		<< c.what;
}

// These lambdas return by value even where the last call yields a reference, so the result is
// copied or moved out before the temporary it was built from is destroyed.
const StringCase kStringCases[] = {
	{"empty", [] { return BString(); }, "", 0},
	{"from NULL", [] { return BString((const char*)NULL); }, "", 0},
	{"bounded construction", [] { return BString("abcdef", 3); }, "abc", 3},
	{"bound past the NUL", [] { return BString("ab", 10); }, "ab", 2},
	{"append text", [] { return BString("ab").Append("cd"); }, "abcd", 4},
	{"append bounded", [] { return BString("ab").Append("cdef", 2); }, "abcd", 4},
	{"append chars", [] { return BString("ab").Append('x', 3); }, "abxxx", 5},
	{"append NULL", [] { return BString("ab").Append((const char*)NULL); }, "ab", 2},
	{"stream int",
		[] {
			BString s("n=");
			// The space must go in as a character, not as the number 32.
			s << 42 << ' ' << -7;
			return s;
		},
		"n=42 -7", 7},
	{"stream int64",
		[] {
			BString s;
			// The magnitude of this value does not fit in a signed 64-bit integer, so a conversion
			// that simply negates it would overflow. The text is a sign and 19 digits.
			s << (long long)INT64_MIN;
			return s;
		},
		"-9223372036854775808", 20},
	{"stream unsigned",
		[] {
			BString s;
			// Above the largest signed 32-bit value, so going through int would print a negative
			// number.
			s << 4000000000u;
			return s;
		},
		"4000000000", 10},
	{"stream float",
		[] {
			BString s;
			s << 1.5f;
			return s;
		},
		"1.50", 4},
	{"stream double",
		[] {
			BString s;
			// Exactly halfway between -0.12 and -0.13 and exact in binary; the expected text takes
			// the even last digit.
			s << -0.125;
			return s;
		},
		"-0.12", 5},
	{"stream BString",
		[] {
			BString s("a");
			s << BString("b");
			return s;
		},
		"ab", 2},
	{"truncate shorter", [] { return BString("abcdef").Truncate(2); }, "ab", 2},
	{"truncate longer", [] { return BString("abc").Truncate(10); }, "abc", 3},
	{"truncate negative", [] { return BString("abc").Truncate(-1); }, "", 0},
	{"remove middle", [] { return BString("abcdef").Remove(1, 2); }, "adef", 4},
	{"remove past end", [] { return BString("abc").Remove(1, 100); }, "a", 1},
	{"remove out of range", [] { return BString("abc").Remove(5, 1); }, "abc", 3},
	{"remove first", [] { return BString("a-b-c").RemoveFirst("-"); }, "ab-c", 4},
	{"remove all", [] { return BString("a-b-c").RemoveAll("-"); }, "abc", 3},
	{"replace all", [] { return BString("aXbXc").ReplaceAll("X", "YY"); }, "aYYbYYc", 7},
	{"replace all self-containing", [] { return BString("aa").ReplaceAll("a", "aa"); }, "aaaa", 4},
	{"replace first", [] { return BString("aXbX").ReplaceFirst("X", ""); }, "abX", 3},
	{"replace char", [] { return BString("a.b.c").ReplaceAll('.', '/'); }, "a/b/c", 5},
	{"prepend", [] { return BString("cd").Prepend("ab"); }, "abcd", 4},
	{"insert", [] { return BString("ad").Insert("bc", 1); }, "abcd", 4},
	{"insert past end", [] { return BString("ab").Insert("c", 99); }, "abc", 3},
	{"insert chars", [] { return BString("ad").Insert('x', 2, 1); }, "axxd", 4},
	{"lower", [] { return BString("AbC1").ToLower(); }, "abc1", 4},
	{"upper", [] { return BString("aBc1").ToUpper(); }, "ABC1", 4},
	{"set repeated",
		[] {
			BString s;
			return s.SetTo('z', 3);
		},
		"zzz", 3},
	{"copy into",
		[] {
			BString into("old");
			BString("abcdef").CopyInto(into, 2, 3);
			return into;
		},
		"cde", 3},
	{"copy into past end",
		[] {
			BString into("old");
			// Only two bytes follow offset 1, so the request for 10 is cut to "bc".
			BString("abc").CopyInto(into, 1, 10);
			return into;
		},
		"bc", 2},
	{"copy into bad offset",
		[] {
			BString into("old");
			// An offset beyond the source empties the destination; "old" must not survive as if it
			// were the result.
			BString("abc").CopyInto(into, 9, 1);
			return into;
		},
		"", 0},
	{"move into takes",
		[] {
			BString from("abcdef");
			BString into;
			from.MoveInto(into, 1, 2);
			// Joining both strings checks the two effects at once: "bc" has left the source and
			// arrived in the destination, giving 4 + 1 + 2 = 7 bytes.
			return from << "|" << into;
		},
		"adef|bc", 7},
	{"lock buffer, write, unlock",
		[] {
			BString s("x");
			char* buffer = s.LockBuffer(10);
			strcpy(buffer, "hello");
			// Without a length, the new end is found from the NUL that strcpy wrote, giving 5
			// rather than the 10 bytes asked for.
			return s.UnlockBuffer();
		},
		"hello", 5},
	{"unlock with length",
		[] {
			BString s;
			char* buffer = s.LockBuffer(4);
			memcpy(buffer, "ab\0d", 4);
			// The explicit length keeps the byte after the NUL; searching for the terminator would
			// stop at 2.
			return s.UnlockBuffer(4);
		},
		"ab\0d", 4},
	{"adopt",
		[] {
			BString from("moved");
			BString to("x");
			to.Adopt(from);
			// Appending the source afterwards adds nothing, which shows that Adopt() left it
			// empty.
			return to << from;
		},
		"moved", 5},
};

INSTANTIATE_TEST_SUITE_P(Table, StringOperation, testing::ValuesIn(kStringCases));

// from is the offset where the search starts, while expected counts from the start of text, or is
// B_ERROR when nothing is found.
struct FindCase {
	const char* text;
	const char* needle;
	int32 from;
	int32 expected;
};

class StringFind : public testing::TestWithParam<FindCase> {};

TEST_P(StringFind, FindsTheFirstOccurrence)
{
	const FindCase& c = GetParam();
	EXPECT_EQ(BString(c.text).FindFirst(c.needle, c.from), c.expected)
		<< c.text << " / " << c.needle << " from " << c.from;
	// The BString overload must agree with the one for C strings.
	EXPECT_EQ(BString(c.text).FindFirst(BString(c.needle), c.from), c.expected);
}

// "hello world" has "o" at 4 and 7, so starting at 5 skips the first. Starts of -1 and 99 fail
// even though "h" occurs, so they are not clamped into range.
INSTANTIATE_TEST_SUITE_P(Table, StringFind,
	testing::Values(FindCase{"hello world", "o", 0, 4}, FindCase{"hello world", "o", 5, 7},
		FindCase{"hello world", "xyz", 0, B_ERROR}, FindCase{"hello", "lo", 0, 3},
		FindCase{"hello", "h", -1, B_ERROR}, FindCase{"hello", "h", 99, B_ERROR},
		FindCase{"", "a", 0, B_ERROR}));

TEST(String, FindCharLastAndCaseless)
{
	BString s("a/b/c");
	EXPECT_EQ(s.FindFirst('/'), 1);
	EXPECT_EQ(s.FindFirst('/', 2), 3);
	EXPECT_EQ(s.FindLast('/'), 3);
	// A backward search still reports where the match begins.
	EXPECT_EQ(s.FindLast("/b"), 1);
	EXPECT_EQ(s.FindLast('x'), B_ERROR);
	EXPECT_EQ(BString("Hello").IFindFirst("LL"), 2);
	EXPECT_EQ(BString("Hello").IFindFirst("xx"), B_ERROR);
}

TEST(String, CompareGivesTheSignOfTheByteOrder)
{
	EXPECT_EQ(BString("abc").Compare("abc"), 0);
	EXPECT_LT(BString("abc").Compare("abd"), 0);
	EXPECT_GT(BString("abd").Compare(BString("abc")), 0);
	// A proper prefix sorts before the longer string.
	EXPECT_LT(BString("ab").Compare("abc"), 0);
	EXPECT_GT(BString("abc").Compare((const char*)NULL), 0);
	// The limit of 3 stops the comparison before the differing fourth byte.
	EXPECT_EQ(BString("abcX").Compare("abcY", 3), 0);
	EXPECT_EQ(BString("HeLLo").ICompare("hello"), 0);
	EXPECT_TRUE(BString("a") == "a");
	EXPECT_TRUE("a" == BString("a"));
	EXPECT_TRUE("a" != BString("b"));
	EXPECT_TRUE(BString("a") < BString("b"));
}

TEST(String, CopyIntoACharBufferCopiesOnlyTheBytes)
{
	char buffer[8];
	// The filler reveals any byte written beyond the three requested, including a terminating NUL,
	// which this overload does not add.
	memset(buffer, '#', sizeof(buffer));
	BString("abcdef").CopyInto(buffer, 1, 3);
	EXPECT_EQ(std::string(buffer, 5), "bcd##");
}

TEST(String, CountsUtf8CharactersAndBytes)
{
	// The accented letter takes two bytes, hence 6 bytes but 5 characters. The second escape ends
	// at "l" because that is no hex digit; a letter from a to f there would be read as part of it.
	BString s("h\xC3\xA9llo");  // "héllo"
	EXPECT_EQ(s.Length(), 6);
	EXPECT_EQ(s.CountChars(), 5);
	EXPECT_EQ(s.ByteAt(1), '\xC3');
	EXPECT_EQ(s.ByteAt(99), '\0');
	EXPECT_EQ(s.ByteAt(-1), '\0');
}

TEST(String, MovedFromStringIsEmpty)
{
	BString a("text");
	BString b(std::move(a));
	EXPECT_STREQ(b.String(), "text");
	// BString promises more than a merely valid moved-from state: the source is empty, and the
	// next line shows it can be assigned again.
	EXPECT_TRUE(a.IsEmpty());
	a = std::move(b);
	EXPECT_STREQ(a.String(), "text");
	EXPECT_TRUE(b.IsEmpty());
}

}  // namespace
