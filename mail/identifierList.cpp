#include "identifierList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

std::string_view
ItemView(const identifierList& list, int32 index)
{
	int32 length;
	const char* bytes = list.itemAt(index, &length);
	return std::string_view(bytes, length);
}

// Open addressing over a list's positions from a first one on; a slot
// holds a position + 1, 0 is free. At most half of the slots are used.
class IdentifierIndex {
public:
	IdentifierIndex(const identifierList& list, int32 first) : fList(list)
	{
		size_t size = 16;
		while (size < 2 * (size_t)(list.count() - first))
			size *= 2;
		fSlots.assign(size, 0);
		for (int32 i = first; i < list.count(); i++) {
			size_t slot = Find(ItemView(list, i));
			if (fSlots[slot] == 0)
				fSlots[slot] = i + 1;
		}
	}

	// The first position of id in the indexed part, or -1.
	int32 find(std::string_view id) const { return (int32)fSlots[Find(id)] - 1; }

private:
	// The slot that holds id, or the free slot where it would go.
	size_t Find(std::string_view id) const
	{
		size_t mask = fSlots.size() - 1;
		size_t slot = std::hash<std::string_view>()(id) & mask;
		while (fSlots[slot] != 0 && ItemView(fList, fSlots[slot] - 1) != id)
			slot = (slot + 1) & mask;
		return slot;
	}

	const identifierList& fList;
	std::vector<uint32> fSlots;
};

}  // namespace

namespace {

const size_t kFirstBlockSize = 4096;
const size_t kBlockSize = 1 << 20;
const size_t kMaxLength = (1 << 24) - 1;

}  // namespace

void
identifierList::append(const char* bytes, int32 length)
{
	size_t size = std::min((size_t)length, kMaxLength);
	char* room = Room(size);
	std::memcpy(room, bytes, size);
	uint64 block = fBlocks.size() - 1;
	uint64 offset = room - fBlocks.back().get();
	fEntries.push_back(block << 48 | offset << 24 | size);
	fBytes += size;
}

void
identifierList::append(const BString& identifier)
{
	append(identifier.String(), identifier.Length());
}

void
identifierList::appendFrom(const identifierList& other, int32 index)
{
	int32 length = 0;
	const char* bytes = other.itemAt(index, &length);
	append(bytes, length);
}

int32
identifierList::count() const
{
	return (int32)fEntries.size();
}

size_t
identifierList::byteCount() const
{
	return fBytes;
}

bool
identifierList::isEmpty() const
{
	return fEntries.empty();
}

const char*
identifierList::itemAt(int32 index, int32* length) const
{
	uint64 entry = fEntries[index];
	*length = (int32)(entry & 0xffffff);
	return fBlocks[entry >> 48].get() + (entry >> 24 & 0xffffff);
}

BString
identifierList::stringAt(int32 index) const
{
	int32 length;
	const char* bytes = itemAt(index, &length);
	return BString(bytes, length);
}

// A listing mostly begins with the previous one, in its order: that common
// start is compared in one pass. Only the rest is indexed (often a few new
// identifiers, or none), and the whole other list is looked up in it: an
// identifier of the rest may stand anywhere in the other list.
int32
identifierList::countMissingFrom(const identifierList& other) const
{
	int32 same = CommonStart(other);
	if (same == count())
		return 0;
	IdentifierIndex rest(*this, same);
	std::vector<bool> held(count() - same, false);
	for (int32 i = 0; i < other.count(); i++) {
		int32 position = rest.find(ItemView(other, i));
		if (position >= 0)
			held[position - same] = true;
	}
	int32 missing = 0;
	for (int32 i = same; i < count(); i++)
		missing += !held[rest.find(ItemView(*this, i)) - same];
	return missing;
}

std::vector<int32>
identifierList::lastMissingFrom(const identifierList& other, int32 limit) const
{
	std::vector<int32> missing;
	IdentifierIndex index(other, 0);
	for (int32 i = count() - 1; i >= 0 && (int32)missing.size() < limit; i--) {
		if (index.find(ItemView(*this, i)) < 0)
			missing.push_back(i);
	}
	return missing;
}

std::vector<bool>
identifierList::heldBy(const identifierList& other) const
{
	std::vector<bool> held((size_t)count(), false);
	if (other.isEmpty())
		return held;
	IdentifierIndex index(other, 0);
	for (int32 i = 0; i < count(); i++)
		held[(size_t)i] = index.find(ItemView(*this, i)) >= 0;
	return held;
}

// How many identifiers both lists begin with, in the same order. Lists
// that grew alike hold those in the same places (equal entries), their
// bytes one after another in each block: those are compared a block at a
// time, and the rest from the first block that differs one by one.
int32
identifierList::CommonStart(const identifierList& other) const
{
	size_t shorter = std::min(fEntries.size(), other.fEntries.size());
	size_t alike =
		std::mismatch(fEntries.begin(), fEntries.begin() + shorter, other.fEntries.begin()).first
		- fEntries.begin();
	size_t same = 0;
	while (same < alike) {
		uint64 block = fEntries[same] >> 48;
		size_t end = same;
		while (end < alike && fEntries[end] >> 48 == block)
			end++;
		size_t from = fEntries[same] >> 24 & 0xffffff;
		size_t to = (fEntries[end - 1] >> 24 & 0xffffff) + (fEntries[end - 1] & 0xffffff);
		if (std::memcmp(fBlocks[block].get() + from, other.fBlocks[block].get() + from, to - from)
			!= 0)
			break;
		same = end;
	}
	while (same < shorter && ItemView(*this, same) == ItemView(other, same))
		same++;
	return (int32)same;
}

void
identifierList::clear()
{
	// Give the memory back: a list may have held a huge listing.
	std::vector<std::unique_ptr<char[]>>().swap(fBlocks);
	std::vector<uint64>().swap(fEntries);
	fLastUsed = fLastSize = fBytes = 0;
}

void
identifierList::swap(identifierList& other)
{
	fBlocks.swap(other.fBlocks);
	fEntries.swap(other.fEntries);
	std::swap(fLastUsed, other.fLastUsed);
	std::swap(fLastSize, other.fLastSize);
	std::swap(fBytes, other.fBytes);
}

// Room for length bytes at the end of the last block, or in a new one:
// twice the last one's size up to 1 MB (small lists stay small), or the
// identifier's own size when it is longer.
char*
identifierList::Room(size_t length)
{
	if (fBlocks.empty() || fLastSize - fLastUsed < length) {
		size_t next = fBlocks.empty() ? kFirstBlockSize : std::min(2 * fLastSize, kBlockSize);
		fLastSize = std::max(length, next);
		fBlocks.emplace_back(new char[fLastSize]);
		fLastUsed = 0;
	}
	char* room = fBlocks.back().get() + fLastUsed;
	fLastUsed += length;
	return room;
}

void
identifierList::appendAll(const identifierList& other)
{
	for (int32 i = 0; i < other.count(); i++)
		appendFrom(other, i);
}
