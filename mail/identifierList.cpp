#include "identifierList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

// Open addressing over the other list's positions; a slot holds a
// position + 1, 0 is free. At most half of the slots are used.
class IdentifierIndex {
public:
	explicit IdentifierIndex(const identifierList& list) : fList(list)
	{
		size_t size = 16;
		while (size < 2 * (size_t)list.count())
			size *= 2;
		fSlots.assign(size, 0);
		for (int32 i = 0; i < list.count(); i++) {
			size_t slot = Find(At(i));
			if (fSlots[slot] == 0)
				fSlots[slot] = i + 1;
		}
	}

	bool contains(std::string_view id) const { return fSlots[Find(id)] != 0; }

private:
	std::string_view At(int32 index) const
	{
		int32 length;
		const char* bytes = fList.itemAt(index, &length);
		return std::string_view(bytes, length);
	}

	// The slot that holds id, or the free slot where it would go.
	size_t Find(std::string_view id) const
	{
		size_t mask = fSlots.size() - 1;
		size_t slot = std::hash<std::string_view>()(id) & mask;
		while (fSlots[slot] != 0 && At(fSlots[slot] - 1) != id)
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

int32
identifierList::countMissingFrom(const identifierList& other) const
{
	if (other.isEmpty())
		return count();
	IdentifierIndex index(other);
	int32 missing = 0;
	for (int32 i = 0; i < count(); i++) {
		int32 length;
		const char* bytes = itemAt(i, &length);
		if (!index.contains(std::string_view(bytes, length)))
			missing++;
	}
	return missing;
}

std::vector<int32>
identifierList::lastMissingFrom(const identifierList& other, int32 limit) const
{
	std::vector<int32> missing;
	IdentifierIndex index(other);
	for (int32 i = count() - 1; i >= 0 && (int32)missing.size() < limit; i--) {
		int32 length;
		const char* bytes = itemAt(i, &length);
		if (!index.contains(std::string_view(bytes, length)))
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
	IdentifierIndex index(other);
	for (int32 i = 0; i < count(); i++) {
		int32 length;
		const char* bytes = itemAt(i, &length);
		held[(size_t)i] = index.contains(std::string_view(bytes, length));
	}
	return held;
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
