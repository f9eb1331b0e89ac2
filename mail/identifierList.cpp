#include "identifierList.h"

#include <functional>
#include <string_view>

namespace {

// Open addressing over the other list's positions; a slot holds a
// position + 1, 0 is free. At most half of the slots are used.
class IdentifierIndex {
public:
	explicit IdentifierIndex(const identifierList& list)
		: fList(list)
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

void
identifierList::append(const char* bytes, int32 length)
{
	fBytes.append(bytes, length);
	fEnds.push_back((uint32)fBytes.size());
}

void
identifierList::append(const BString& identifier)
{
	append(identifier.String(), identifier.Length());
}

int32
identifierList::count() const
{
	return (int32)fEnds.size();
}

size_t
identifierList::byteCount() const
{
	return fBytes.size();
}

bool
identifierList::isEmpty() const
{
	return fEnds.empty();
}

const char*
identifierList::itemAt(int32 index, int32* length) const
{
	size_t start = Start(index);
	*length = (int32)(fEnds[index] - start);
	return fBytes.data() + start;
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

void
identifierList::clear()
{
	// Give the memory back: a list may have held a huge listing.
	std::string().swap(fBytes);
	std::vector<uint32>().swap(fEnds);
}

void
identifierList::swap(identifierList& other)
{
	fBytes.swap(other.fBytes);
	fEnds.swap(other.fEnds);
}

size_t
identifierList::Start(int32 index) const
{
	return index == 0 ? 0 : fEnds[index - 1];
}
