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

std::vector<std::string>
IdsOf(const identifierList& list)
{
	std::vector<std::string> ids;
	for (int32 i = 0; i < list.count(); i++) {
		int32 length = 0;
		const char* id = list.itemAt(i, &length);
		ids.emplace_back(id, length);
	}
	return ids;
}

TEST(IdentifierCache, WhatIsWrittenReadsBackWhole)
{
	struct Case {
		std::vector<std::string> ids, unseen;
	};
	const Case cases[] = {
		{{}, {}},
		{{"a"}, {}},
		{{"a", "b"}, {"b"}},
		{{"", "x"}, {""}},
		{{std::string("nul\0in it", 9), "line\nbreak", std::string(70000, 'L')},
			{std::string(70000, 'L'), std::string("nul\0in it", 9)}},
	};
	for (const Case& c : cases) {
		std::string bytes = identifierCache::format(ListOf(c.ids), ListOf(c.unseen));
		identifierList back, unseen;
		ASSERT_TRUE(identifierCache::parse(bytes.data(), bytes.size(), &back, &unseen));
		EXPECT_EQ(IdsOf(back), c.ids);
		EXPECT_EQ(IdsOf(unseen), c.unseen);
	}
}

// A file written before the unseen-new identifiers were kept: its
// identifiers, none of them unseen.
TEST(IdentifierCache, AFileOfTheFirstFormReadsWithNoUnseenMail)
{
	std::string first("PelkIDs1\x02\0\0\0\x05\0\0\0uid-1\x01\0\0\0z", 26);
	identifierList list, unseen = ListOf({"left over"});
	ASSERT_TRUE(identifierCache::parse(first.data(), first.size(), &list, &unseen));
	EXPECT_EQ(IdsOf(list), (std::vector<std::string>{"uid-1", "z"}));
	EXPECT_TRUE(unseen.isEmpty());
	// Its unseen list is not read: bytes after the one list are damage.
	std::string longer = first + std::string("\0\0\0\0", 4);
	EXPECT_FALSE(identifierCache::parse(longer.data(), longer.size(), &list, &unseen));
}

TEST(IdentifierCache, DamagedBytesReadAsTheEmptyList)
{
	std::string good = identifierCache::format(ListOf({"uid-1", "uid-2"}), ListOf({"uid-2"}));
	std::vector<std::string> damaged = {
		"",
		"PelkIDs",
		"PelkIDs3" + good.substr(8),
		good.substr(0, good.size() - 1),
		good + "x",
		good.substr(0, 12),
		good.substr(0, good.size() - 13),  // the unseen list cut off
		std::string("PelkIDs1\xff\xff\xff\xff", 12),
		std::string("PelkIDs2\0\0\0\0\xff\xff\xff\xff", 16),
		"garbage that is long enough to hold a header",
	};
	for (const std::string& bytes : damaged) {
		identifierList list = ListOf({"left over"}), unseen = ListOf({"left over"});
		EXPECT_FALSE(identifierCache::parse(bytes.data(), bytes.size(), &list, &unseen)) << bytes;
		EXPECT_TRUE(list.isEmpty());
		EXPECT_TRUE(unseen.isEmpty());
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
