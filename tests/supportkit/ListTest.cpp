/*
 * Checks BList, a list of untyped pointers, by filling it with addresses of elements of one static
 * array and turning the result back into indexes for comparison. item() and contents() are the two
 * directions of that mapping, and list_of() builds the starting list for most tests. The list
 * refers to the array's elements, which outlive every list here.
 */
#include <List.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each value equals its own index, so the sort and visit tests can read the value while contents()
// works from the address.
int gItems[6] = {0, 1, 2, 3, 4, 5};

void*
item(int i)
{
	return &gItems[i];
}

// The items of a list as indexes into gItems.
std::vector<int>
contents(const BList& list)
{
	std::vector<int> result;
	// The pointer subtraction is valid only for addresses inside gItems, so lists passed here must
	// hold nothing else, not even null.
	for (int32 i = 0; i < list.CountItems(); i++)
		result.push_back((int)((int*)list.ItemAt(i) - gItems));
	return result;
}

BList
list_of(std::initializer_list<int> indexes)
{
	BList list(2);  // a small block size, so the tests cross block edges
	for (int i : indexes)
		list.AddItem(item(i));
	return list;
}

TEST(List, AddsAtTheEndAndAtAnIndex)
{
	BList list = list_of({1, 2});
	EXPECT_TRUE(list.AddItem(item(0), 0));
	// The list holds three items by now, so index 3 equals the count and appends. Below, with five
	// items, 6 is refused because it would leave a gap.
	EXPECT_TRUE(list.AddItem(item(3), 3));
	EXPECT_TRUE(list.AddItem(item(5), 2));
	EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 5, 2, 3}));
	EXPECT_FALSE(list.AddItem(item(4), 6));
	EXPECT_FALSE(list.AddItem(item(4), -1));
	EXPECT_EQ(list.CountItems(), 5);
}

// For an index out of range, expectedItem is null and expectedRest is the whole starting list,
// which shows that a failed removal changes nothing.
struct RemoveCase {
	const char* what;
	int32 index;
	void* expectedItem;
	std::vector<int> expectedRest;
};

class ListRemoveByIndex : public testing::TestWithParam<RemoveCase> {};

TEST_P(ListRemoveByIndex, RemovesOnlyItemsInRange)
{
	const RemoveCase& c = GetParam();
	BList list = list_of({0, 1, 2});
	// The int32 argument selects the overload that returns the removed pointer; passing a void*
	// selects the one that searches and returns a bool.
	EXPECT_EQ(list.RemoveItem(c.index), c.expectedItem) << c.what;
	EXPECT_EQ(contents(list), c.expectedRest) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, ListRemoveByIndex,
	testing::Values(RemoveCase{"first", 0, item(0), {1, 2}},
		RemoveCase{"middle", 1, item(1), {0, 2}}, RemoveCase{"last", 2, item(2), {0, 1}},
		RemoveCase{"past the end", 3, NULL, {0, 1, 2}},
		RemoveCase{"negative", -1, NULL, {0, 1, 2}}));

TEST(List, RemovesByPointerTheFirstOccurrenceOnly)
{
	BList list = list_of({1, 2, 1});
	EXPECT_TRUE(list.RemoveItem(item(1)));
	EXPECT_EQ(contents(list), (std::vector<int>{2, 1}));
	EXPECT_FALSE(list.RemoveItem(item(4)));
	EXPECT_EQ(list.CountItems(), 2);
}

TEST(List, RemoveItemsClampsTheCount)
{
	BList list = list_of({0, 1, 2, 3, 4});
	EXPECT_TRUE(list.RemoveItems(1, 2));
	EXPECT_EQ(contents(list), (std::vector<int>{0, 3, 4}));
	// Only two items remain from index 1, so 100 is cut down to 2. That leaves one item, and index
	// 1 in the last call is then out of range.
	EXPECT_TRUE(list.RemoveItems(1, 100));
	EXPECT_EQ(contents(list), (std::vector<int>{0}));
	EXPECT_FALSE(list.RemoveItems(1, 1));
}

TEST(List, OutOfRangeReadsGiveNull)
{
	BList list;
	EXPECT_EQ(list.ItemAt(0), nullptr);
	EXPECT_EQ(list.FirstItem(), nullptr);
	EXPECT_EQ(list.LastItem(), nullptr);
	EXPECT_TRUE(list.IsEmpty());
	list = list_of({3, 4});
	EXPECT_EQ(list.ItemAt(-1), nullptr);
	EXPECT_EQ(list.ItemAt(2), nullptr);
	EXPECT_EQ(list.FirstItem(), item(3));
	EXPECT_EQ(list.LastItem(), item(4));
	EXPECT_EQ(list.IndexOf(item(4)), 1);
	EXPECT_EQ(list.IndexOf(item(0)), -1);
	EXPECT_FALSE(list.ReplaceItem(2, item(0)));
	EXPECT_TRUE(list.ReplaceItem(1, item(0)));
	EXPECT_EQ(contents(list), (std::vector<int>{3, 0}));
}

TEST(List, CopiesAreIndependent)
{
	BList original = list_of({0, 1});
	BList copy(original);
	copy.AddItem(item(2));
	// The copy's extra item shows up here only through AddList: {0, 1} followed by {0, 1, 2}.
	original.AddList(&copy);
	EXPECT_EQ(contents(original), (std::vector<int>{0, 1, 0, 1, 2}));
	EXPECT_EQ(contents(copy), (std::vector<int>{0, 1, 2}));
	copy.MakeEmpty();
	EXPECT_TRUE(copy.IsEmpty());
	EXPECT_EQ(original.CountItems(), 5);
}

TEST(List, SortsAndVisits)
{
	BList list = list_of({4, 0, 3, 1});
	// The comparator receives pointers to the list's slots, not the items themselves, hence the
	// double dereference.
	list.SortItems(
		[](const void* a, const void* b) { return **(int* const*)a - **(int* const*)b; });
	EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 3, 4}));

	int visited = 0;
	list.DoForEach(
		[](void* entry, void* count) {
			(*(int*)count)++;
			return *(int*)entry == 3;  // stop at 3
		},
		&visited);
	// The callback counts before it tests, so 0, 1 and 3 are counted and 4 is never reached.
	EXPECT_EQ(visited, 3);
}

}  // namespace
