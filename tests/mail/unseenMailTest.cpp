// The unseen-new set over a mailbox's checks: what a check counts as new
// joins, what left the mailbox leaves, what was read elsewhere (IMAP's
// unread list) leaves, and looking empties it.
#include <identifierList.h>
#include <unseenMail.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

identifierList
ListOf(const Ids& ids)
{
	identifierList list;
	for (const std::string& id : ids)
		list.append(id.data(), (int32)id.size());
	return list;
}

Ids
IdsOf(const identifierList& list)
{
	Ids ids;
	for (int32 i = 0; i < list.count(); i++)
		ids.push_back(list.stringAt(i).String());
	return ids;
}

TEST(UnseenMail, FollowsTheChecksOfAMailbox)
{
	struct Step {
		const char* what;
		Ids listing;
		int32 grown;  // -1: by the identifiers
		Ids unseen;
	};
	// Each step's listing is compared with the one before it.
	const Step steps[] = {
		{"the first check counts all", {"a", "b"}, -1, {"a", "b"}},
		{"one more joins", {"a", "b", "c"}, -1, {"a", "b", "c"}},
		{"nothing new: all stay", {"a", "b", "c"}, -1, {"a", "b", "c"}},
		{"b removed, d new", {"a", "c", "d"}, -1, {"a", "c", "d"}},
		{"all gone", {}, -1, {}},
		{"two new", {"e", "f"}, -1, {"e", "f"}},
		{"renumbered, counted by the growth of one", {"x", "y", "z"}, 1, {"z"}},
	};
	unseenMail unseen;
	identifierList before;
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		identifierList listing = ListOf(step.listing);
		unseen.update(listing, before, step.grown);
		EXPECT_EQ(IdsOf(unseen.identifiers()), step.unseen);
		EXPECT_EQ(unseen.count(), (int32)step.unseen.size());
		before.swap(listing);
	}
}

TEST(UnseenMail, LookingEmptiesItAndOnlyNewMailComesBack)
{
	unseenMail unseen;
	identifierList first = ListOf({"a", "b"});
	unseen.update(first, identifierList());
	unseen.clear();
	EXPECT_EQ(unseen.count(), 0);
	identifierList second = ListOf({"a", "b", "c"});
	unseen.update(second, first);
	EXPECT_EQ(IdsOf(unseen.identifiers()), Ids{"c"});
}

TEST(UnseenMail, WhatWasReadElsewhereLeaves)
{
	unseenMail unseen;
	identifierList listing = ListOf({"a", "b", "c"});
	unseen.update(listing, ListOf({"old"}));
	unseen.keepOnly(ListOf({"c", "a", "not unseen"}));
	EXPECT_EQ(IdsOf(unseen.identifiers()), (Ids{"a", "c"}));
	unseen.keepOnly(identifierList());
	EXPECT_EQ(unseen.count(), 0);
}

}  // namespace
