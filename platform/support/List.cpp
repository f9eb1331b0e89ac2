// BList grows its array in steps of its block size.
#include <List.h>

#include <cstdlib>
#include <cstring>

// Reserve divides by the block size, so zero or less becomes 1.
BList::BList(int32 blockSize)
	: fItems(NULL),
	  fCount(0),
	  fCapacity(0),
	  fBlockSize(blockSize > 0 ? blockSize : 1)
{
}

BList::BList(const BList& other) : BList(other.fBlockSize)
{
	AddList(&other);
}

BList::~BList()
{
	free(fItems);
}

BList&
BList::operator=(const BList& other)
{
	if (this != &other) {
		MakeEmpty();
		AddList(&other);
	}
	return *this;
}

bool
BList::Reserve(int32 count)
{
	if (count <= fCapacity)
		return true;
	// Rounds up to whole blocks: 21 items in blocks of 20 give (21 + 19) / 20 * 20 = 40 slots.
	int32 capacity = (count + fBlockSize - 1) / fBlockSize * fBlockSize;
	void** items = (void**)realloc(fItems, (size_t)capacity * sizeof(void*));
	// A failed realloc leaves the old array in place, so the list stays usable.
	if (items == NULL)
		return false;
	fItems = items;
	fCapacity = capacity;
	return true;
}

bool
BList::AddItem(void* item)
{
	return AddItem(item, fCount);
}

bool
BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > fCount || !Reserve(fCount + 1))
		return false;
	memmove(fItems + index + 1, fItems + index, (size_t)(fCount - index) * sizeof(void*));
	fItems[index] = item;
	fCount++;
	return true;
}

bool
BList::AddList(const BList* list)
{
	// list may be this list: its fItems is read only after Reserve, which may have moved the
	// array, and the copy lands behind the old items.
	if (list == NULL || !Reserve(fCount + list->fCount))
		return false;
	if (list->fCount > 0)
		memcpy(fItems + fCount, list->fItems, (size_t)list->fCount * sizeof(void*));
	fCount += list->fCount;
	return true;
}

bool
BList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}

void*
BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= fCount)
		return NULL;
	void* item = fItems[index];
	RemoveItems(index, 1);
	return item;
}

bool
BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= fCount || count < 0)
		return false;
	// A count past the end is cut: with 5 items, RemoveItems(3, 10) removes 2.
	if (count > fCount - index)
		count = fCount - index;
	memmove(fItems + index, fItems + index + count,
		(size_t)(fCount - index - count) * sizeof(void*));
	fCount -= count;
	return true;
}

bool
BList::ReplaceItem(int32 index, void* item)
{
	if (index < 0 || index >= fCount)
		return false;
	fItems[index] = item;
	return true;
}

void
BList::MakeEmpty()
{
	// The array and its capacity are kept for later additions.
	fCount = 0;
}

void*
BList::ItemAt(int32 index) const
{
	return (index >= 0 && index < fCount) ? fItems[index] : NULL;
}

void*
BList::FirstItem() const
{
	return ItemAt(0);
}

void*
BList::LastItem() const
{
	// On an empty list this asks for index -1 and gets NULL.
	return ItemAt(fCount - 1);
}

int32
BList::IndexOf(void* item) const
{
	for (int32 i = 0; i < fCount; i++) {
		if (fItems[i] == item)
			return i;
	}
	return -1;
}

// Both forms stop at the first item for which func returns true.
void
BList::DoForEach(bool (*func)(void* item))
{
	// fCount is read again on each pass; if func removes the current item, the next one slides
	// into its index and is skipped.
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i]))
			return;
	}
}

void
BList::DoForEach(bool (*func)(void* item, void* arg), void* arg)
{
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i], arg))
			return;
	}
}

// compare receives pointers to two items (void**), as qsort gives them.
void
BList::SortItems(int (*compare)(const void*, const void*))
{
	// qsort need not keep the order of items that compare equal.
	if (fCount > 1)
		qsort(fItems, (size_t)fCount, sizeof(void*), compare);
}
