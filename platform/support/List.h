// BList: an ordered list of untyped pointers. The list never owns its items.
#ifndef _BE_LIST_H
#define _BE_LIST_H

#include <SupportDefs.h>

class BList {
public:
	BList(int32 blockSize = 20);
	BList(const BList& other);
	~BList();

	BList& operator=(const BList& other);

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool RemoveItem(void* item);
	// Hands back the removed pointer, so the caller can still free the item.
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* item);
	void MakeEmpty();

	void* ItemAt(int32 index) const;
	void* FirstItem() const;
	void* LastItem() const;
	// The pointer goes stale when an addition makes the array grow.
	void* Items() const { return fItems; }
	int32 IndexOf(void* item) const;
	bool HasItem(void* item) const { return IndexOf(item) >= 0; }
	int32 CountItems() const { return fCount; }
	bool IsEmpty() const { return fCount == 0; }

	void DoForEach(bool (*func)(void* item));
	void DoForEach(bool (*func)(void* item, void* arg), void* arg);
	void SortItems(int (*compare)(const void*, const void*));

private:
	// Makes room for count items in all, not count more; on false the list is unchanged.
	bool Reserve(int32 count);

	void** fItems;
	int32 fCount;
	// Slots allocated, a multiple of fBlockSize; the slots from fCount up hold no items.
	int32 fCapacity;
	int32 fBlockSize;
};

#endif
