// The compact identifier list: what goes in comes out, and the count of
// identifiers missing from an older list is the one the one-by-one search
// through the older list gives.
#include <identifierList.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

// Compares identifierList with plain vectors of strings. Make() fills a list through append() and
// Contents() reads it back through count() and itemAt(), so stored content can be compared whole.
// MissingBySearch() is the slow but simple answer that countMissingFrom() has to match, on a fixed
// table and on random lists. Large lists are checked against counts known from how they were
// built.
identifierList
Make(const Ids& ids)
{
	identifierList list;
	for (const std::string& id : ids)
		list.append(id.data(), (int32)id.size());
	return list;
}

Ids
Contents(const identifierList& list)
{
	Ids ids;
	for (int32 i = 0; i < list.count(); i++) {
		int32 length;
		const char* bytes = list.itemAt(i, &length);
		// Built from pointer and length, so an identifier with a NUL inside is compared whole
		// rather than cut at the NUL.
		ids.emplace_back(bytes, length);
	}
	return ids;
}

// The search the count must agree with: each new identifier looked for
// from the start of the old list.
int32
MissingBySearch(const Ids& fresh, const Ids& old)
{
	int32 missing = 0;
	for (const std::string& id : fresh) {
		bool found = false;
		for (const std::string& seen : old)
			found = found || seen == id;
		// Counts occurrences, not distinct identifiers: "n", "n", "a" against "a" gives 2.
		missing += found ? 0 : 1;
	}
	return missing;
}

TEST(IdentifierList, KeepsEveryIdentifierAsAppended)
{
	// The empty identifier and the second "a" must keep their places, since the list neither drops
	// nor merges entries.
	const Ids ids = {"a", "", std::string("n\0ul", 4), std::string(600, 'L'), "a", "last"};
	identifierList list = Make(ids);
	EXPECT_EQ(list.count(), 6);
	// Only the identifiers' own bytes count, 610 here, with nothing for terminators or lengths.
	EXPECT_EQ(list.byteCount(), 1u + 0 + 4 + 600 + 1 + 4);
	EXPECT_EQ(Contents(list), ids);
	EXPECT_STREQ(list.stringAt(5).String(), "last");
	EXPECT_STREQ(list.stringAt(1).String(), "");
}

// Across block ends, and longer than a block.
TEST(IdentifierList, KeepsIdentifiersOfEverySizeWhereTheyWere)
{
	Ids ids;
	for (int i = 0; i < 30000; i++)
		ids.push_back(std::string(i % 97, (char)('a' + i % 26)) + std::to_string(i));
	// One identifier of 3 MB, then a short one, to show that appending goes on normally after an
	// oversized entry.
	ids.push_back(std::string(3 << 20, 'B'));
	ids.push_back("after");
	identifierList list;
	list.append(ids[0].data(), (int32)ids[0].size());
	int32 length;
	// Taken before the other appends, so that the comparison at the end can show the pointer still
	// holds.
	const char* first = list.itemAt(0, &length);
	for (size_t i = 1; i < ids.size(); i++)
		list.append(ids[i].data(), (int32)ids[i].size());
	EXPECT_EQ(Contents(list), ids);
	EXPECT_EQ(list.itemAt(0, &length), first) << "appending never moves what is stored";
}

TEST(IdentifierList, ClearAndSwap)
{
	identifierList a = Make({"x", "y"});
	identifierList b = Make({"z"});
	a.swap(b);
	EXPECT_EQ(Contents(a), (Ids{"z"}));
	EXPECT_EQ(Contents(b), (Ids{"x", "y"}));
	b.clear();
	EXPECT_TRUE(b.isEmpty());
	EXPECT_EQ(b.count(), 0);
	EXPECT_EQ(b.byteCount(), 0u);
	// A cleared list must take new entries again.
	b.append("w", 1);
	EXPECT_EQ(Contents(b), (Ids{"w"}));
}

TEST(IdentifierList, CountsMissingIdentifiersAsTheSearchDoes)
{
	struct Case {
		const char* name;
		Ids fresh, old;
		int32 missing;
	};
	const std::vector<Case> cases = {
		{"nothing seen before: all are missing", {"a", "b"}, {}, 2},
		{"nothing now", {}, {"a"}, 0},
		{"the same", {"a", "b", "c"}, {"c", "b", "a"}, 0},
		{"two added, one gone", {"b", "c", "d", "e", "f"}, {"a", "b", "c", "d"}, 2},
		{"each new occurrence counts", {"n", "n", "a"}, {"a"}, 2},
		{"repeats in the old list", {"a", "b"}, {"a", "a", "a"}, 1},
		{"empty identifiers", {"", "", "x"}, {""}, 1},
		{"empty identifier not seen", {""}, {"x"}, 1},
		{"a prefix is another identifier", {"ab", "a"}, {"abc"}, 2},
		{"bytes after a NUL count", {std::string("a\0b", 3)}, {std::string("a\0c", 3)}, 1},
		{"the same start, two added at the end", {"a", "b", "c", "d", "e"}, {"a", "b", "c"}, 2},
		{"the same start, then one of it again", {"a", "b", "a"}, {"a", "b"}, 0},
		{"the same start, then one from the old end", {"a", "b", "x", "n"}, {"a", "b", "c", "x"},
			1},
		{"the same start, then a new one twice", {"a", "n", "n"}, {"a", "b"}, 2},
		{"the same start, the old list longer", {"a", "b"}, {"a", "b", "c"}, 0},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		// Checks the table's own number first, so a wrong row is told apart from a wrong
		// countMissingFrom().
		EXPECT_EQ(MissingBySearch(test.fresh, test.old), test.missing) << "case table";
		EXPECT_EQ(Make(test.fresh).countMissingFrom(Make(test.old)), test.missing);
	}
}

TEST(IdentifierList, NamesTheLastMissingFirst)
{
	struct Case {
		const char* name;
		Ids fresh, old;
		int32 limit;
		// Positions in the fresh list, highest first, at most limit of them. In a, n1, b, n2, c
		// the new ones stand at 1 and 3, which gives 3, 1.
		std::vector<int32> indexes;
	};
	const std::vector<Case> cases = {
		{"nothing seen before: the last ones", {"a", "b", "c"}, {}, 2, {2, 1}},
		{"new ones between old ones", {"a", "n1", "b", "n2", "c"}, {"a", "b", "c"}, 10, {3, 1}},
		{"none new", {"a", "b"}, {"b", "a"}, 10, {}},
		{"no room", {"a", "b"}, {}, 0, {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(Make(test.fresh).lastMissingFrom(Make(test.old), test.limit), test.indexes);
	}
}

TEST(IdentifierList, AgreesWithTheSearchOnRandomLists)
{
	// The fixed seed repeats the same lists on each run, so a failing round can be run again.
	std::mt19937 random(7);
	for (int round = 0; round < 200; round++) {
		// Few letters and short lengths: many repeats and many collisions.
		auto randomIds = [&](int count) {
			Ids ids;
			for (int i = 0; i < count; i++) {
				// Zero to three letters out of a, b and c allow only 40 different identifiers, the
				// empty one among them.
				int length = std::uniform_int_distribution<int>(0, 3)(random);
				std::string id;
				for (int k = 0; k < length; k++)
					id += (char)std::uniform_int_distribution<int>('a', 'c')(random);
				ids.push_back(id);
			}
			return ids;
		};
		Ids old = randomIds(std::uniform_int_distribution<int>(0, 40)(random));
		Ids fresh = randomIds(std::uniform_int_distribution<int>(0, 40)(random));
		// Every other round the new list begins as the old one did.
		if (round % 2 == 1) {
			// Both ends are included, so the shared beginning may be nothing or the whole old
			// list.
			size_t kept = std::uniform_int_distribution<size_t>(0, old.size())(random);
			fresh.insert(fresh.begin(), old.begin(), old.begin() + kept);
		}
		ASSERT_EQ(Make(fresh).countMissingFrom(Make(old)), MissingBySearch(fresh, old))
			<< "round " << round;
	}
}

TEST(IdentifierList, CountsOnLargeLists)
{
	identifierList old, fresh;
	for (int i = 0; i < 200000; i++) {
		std::string id = "uid-" + std::to_string(i);
		old.append(id.data(), (int32)id.size());
		std::string next = "uid-" + std::to_string(i + 1000);
		fresh.append(next.data(), (int32)next.size());
	}
	// The lists run from uid-0 to uid-199999 and from uid-1000 to uid-200999, so each has 1000
	// identifiers at one end that the other lacks.
	EXPECT_EQ(fresh.countMissingFrom(old), 1000);
	EXPECT_EQ(old.countMissingFrom(fresh), 1000);

	// Lists that grew alike over many blocks, one identifier changed (its
	// length kept) in a late block, or the last one.
	for (int changed : {150000, 199999}) {
		SCOPED_TRACE(changed);
		identifierList copy;
		for (int i = 0; i < 200000; i++) {
			std::string id = "uid-" + std::to_string(i);
			if (i == changed)
				id[0] = 'x';
			copy.append(id.data(), (int32)id.size());
		}
		// For 150000 the copy holds xid-150000 where the old list holds uid-150000. Each side
		// lacks one of the other's, and the equal entries after the change must still be matched.
		EXPECT_EQ(copy.countMissingFrom(old), 1);
		EXPECT_EQ(old.countMissingFrom(copy), 1);
	}
}

}  // namespace
