// Folder names between the user's UTF-8 and the server's form: modified
// UTF-7 both ways, UTF-8 as it is where UTF8=ACCEPT is enabled, and the
// names a server or a settings file may hold that are refused whole.
#include <folderName.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks encoded(), which turns a folder name in UTF-8 into the server's form, and decoded(),
// which turns it back, with a bool choosing between modified UTF-7 and plain UTF-8. One table of
// pairs feeds both round-trip tests. The other two tests pass input that must make the functions
// return false: bad wire names for decoded(), broken UTF-8 for encoded().
struct Pair {
	const char* name;
	std::string utf8;
	std::string wire;
};

// A shifted run starts with & and ends with -, and holds UTF-16 in 6-bit characters. The umlaut is
// 0x00FC: its 16 bits and two zero bits of padding make 000000 001111 110000, which is A, P, w.
const Pair kPairs[] = {
	{"INBOX", "INBOX", "INBOX"},
	{"a hierarchy", "Lists/Rust", "Lists/Rust"},
	{"an umlaut", "Entw\xc3\xbcrfe", "Entw&APw-rfe"},
	{"the ampersand", "&", "&-"},
	{"ampersands among words", "Tom & Jerry&", "Tom &- Jerry&-"},
	{"Japanese", "~peter/mail/\xe5\x8f\xb0\xe5\x8c\x97/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
		"~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
	{"a run of several", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", "&AOQA9gD8AN8-"},
	{"runs apart", "\xc3\x84 \xc3\x96", "&AMQ- &ANY-"},
	{"beyond 16 bits (a surrogate pair)", "\xf0\x9f\x93\xa7", "&2D3c5w-"},
	{"a tab goes shifted", "a\tb", "a&AAk-b"},
	{"empty", "", ""},
};

TEST(FolderName, ModifiedUtf7BothWays)
{
	for (const Pair& pair : kPairs) {
		SCOPED_TRACE(pair.name);
		std::string wire, name;
		ASSERT_TRUE(folderName::encoded(pair.utf8, false, &wire));
		EXPECT_EQ(wire, pair.wire);
		ASSERT_TRUE(folderName::decoded(pair.wire, false, &name));
		EXPECT_EQ(name, pair.utf8);
	}
}

TEST(FolderName, Utf8AcceptedGoesAsItIs)
{
	// With the flag set & stays & and a tab stays a tab, so the wire column is not used.
	for (const Pair& pair : kPairs) {
		SCOPED_TRACE(pair.name);
		std::string wire, name;
		ASSERT_TRUE(folderName::encoded(pair.utf8, true, &wire));
		EXPECT_EQ(wire, pair.utf8);
		ASSERT_TRUE(folderName::decoded(pair.utf8, true, &name));
		EXPECT_EQ(name, pair.utf8);
	}
}

TEST(FolderName, MalformedNamesAreRefused)
{
	struct {
		const char* name;
		std::string wire;
		// The flag decides what is legal: "a\tb" is refused here without it, yet the test above
		// decodes it with it.
		bool utf8Accepted;
	} cases[] = {
		{"a run never closed", "Entw&APw", false},
		{"a unit cut short", "&AP-", false},
		{"padding bits not zero", "&APx-", false},
		{"six bits too many", "&APwA-", false},
		{"outside the alphabet", "&A/w-", false},
		{"printable ASCII shifted", "&AEE-", false},
		{"a lone high surrogate", "&2D0-", false},
		{"a lone low surrogate", "&3OA-", false},
		{"a pair split across runs", "&2D0-&3Oc-", false},
		{"8-bit bytes without UTF8=ACCEPT", "Entw\xc3\xbcrfe", false},
		{"a control byte", "a\tb", false},
		{"not UTF-8 with UTF8=ACCEPT", "Entw\xfcrfe", true},
		{"a surrogate in UTF-8", "\xed\xa0\x80", true},
		{"an overlong form", "\xc0\xaf", true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string name = "left";
		EXPECT_FALSE(folderName::decoded(c.wire, c.utf8Accepted, &name));
	}
}

TEST(FolderName, NamesThatAreNotUtf8AreNotSent)
{
	// A stray 0xFC, a three-byte character cut after two bytes, and a surrogate written as UTF-8.
	for (const char* bytes : {"Entw\xfcrfe", "\xe6\x97", "\xed\xa0\x80"}) {
		for (bool utf8Accepted : {false, true}) {
			SCOPED_TRACE(std::string(bytes) + (utf8Accepted ? " (UTF-8)" : " (UTF-7)"));
			std::string wire;
			EXPECT_FALSE(folderName::encoded(bytes, utf8Accepted, &wire));
		}
	}
}

}  // namespace
