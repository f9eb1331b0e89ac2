// The cache file's bytes and names: what format() writes parse() reads back
// whole, anything else reads as the empty list; names keep host and user
// names apart however they are spelt.
#include <identifierCache.h>

#include <String.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each identifier is appended by pointer and length, so empty ones and those with a NUL inside
// reach the list whole.
identifierList
ListOf(const std::vector<std::string>& ids)
{
	identifierList list;
	for (const std::string& id : ids)
		list.append(id.data(), (int32)id.size());
	return list;
}

TEST(IdentifierCache, WhatIsWrittenReadsBackWhole)
{
	// The 9 counts the NUL, without which the literal would end at "nul"; 70000 is more than a
	// 16-bit length could hold.
	const std::vector<std::vector<std::string>> lists = {
		{},
		{"a"},
		{"", "x"},
		{std::string("nul\0in it", 9), "line\nbreak", std::string(70000, 'L')},
	};
	for (const auto& ids : lists) {
		std::string bytes = identifierCache::format(ListOf(ids));
		identifierList back;
		// An assertion, not an expectation: the loop below must not ask for items of a list that
		// was never filled.
		ASSERT_TRUE(identifierCache::parse(bytes.data(), bytes.size(), &back));
		ASSERT_EQ(back.count(), (int32)ids.size());
		for (size_t i = 0; i < ids.size(); i++) {
			int32 length = 0;
			const char* id = back.itemAt((int32)i, &length);
			EXPECT_EQ(std::string(id, length), ids[i]);
		}
	}
}

TEST(IdentifierCache, DamagedBytesReadAsTheEmptyList)
{
	std::string good = identifierCache::format(ListOf({"uid-1", "uid-2"}));
	// The cuts fall around the eight-byte tag "PelkIDs1": nothing, seven of its bytes, another
	// last digit, and the tag with only four bytes after it. One byte too few or too many at the
	// end must fail as well.
	std::vector<std::string> damaged = {
		"",
		"PelkIDs",
		"PelkIDs2" + good.substr(8),
		good.substr(0, good.size() - 1),
		good + "x",
		good.substr(0, 12),
		std::string("PelkIDs1\xff\xff\xff\xff", 12),
		"garbage that is long enough to hold a header",
	};
	for (const std::string& bytes : damaged) {
		// Starts with an entry, so an empty list afterwards shows that a failed parse clears what
		// it was given.
		identifierList list = ListOf({"left over"});
		EXPECT_FALSE(identifierCache::parse(bytes.data(), bytes.size(), &list)) << bytes;
		EXPECT_TRUE(list.isEmpty());
	}
}

TEST(IdentifierCache, NamesAreTheHexSha256OfTheJoinedKey)
{
	// printf 'POP3\0pop.example.org\0alice' | sha256sum
	EXPECT_EQ(identifierCache::nameFor('POP3', "pop.example.org", "alice"),
		"e73f13f84ece2d02e90a757b2ef09005cf35864f379bbf42d8adc778ebbe717f");
}

TEST(IdentifierCache, DifferentKeysGetDifferentNames)
{
	// Host and user of the first two both run together as "abc", so only a separator in the key
	// tells them apart. The last would bring slashes into a file name if it were used as spelt.
	std::vector<BString> names = {
		identifierCache::nameFor('POP3', "a", "bc"),
		identifierCache::nameFor('POP3', "ab", "c"),
		identifierCache::nameFor('IMAP', "a", "bc"),
		identifierCache::nameFor('POP3', "../..", "x/y"),
	};
	for (size_t i = 0; i < names.size(); i++) {
		EXPECT_EQ(names[i].Length(), 64);
		EXPECT_EQ(names[i].FindFirst('/'), -1);
		for (size_t j = i + 1; j < names.size(); j++)
			EXPECT_NE(names[i], names[j]);
	}
}

}  // namespace
