// identifierList: the unique identifiers of one mailbox listing, kept
// compactly: the identifiers' bytes one after another in blocks (growing
// from 4 KB to 1 MB), and one 8-byte entry per identifier saying where it
// lies. A listing of
// a million lines thus costs its bytes and eight more per line, not an
// object per line; blocks are never moved or grown, so a long listing
// leaves no copies or holes behind while it is read.
//
// Identifiers are byte strings of up to 16 MB; two are the same when
// their bytes are equal. The list is not locked: its owner guards it.
#ifndef PELK_IDENTIFIER_LIST_H
#define PELK_IDENTIFIER_LIST_H

#include <String.h>
#include <SupportDefs.h>

#include <memory>
#include <vector>

class identifierList {
public:
	// Appends the identifier; a longer one than 16 MB keeps its first 16 MB.
	void append(const char* bytes, int32 length);
	void append(const BString& identifier);
	// Appends every identifier of the other list.
	void appendAll(const identifierList& other);
	// Appends the other list's identifier at index.
	void appendFrom(const identifierList& other, int32 index);
	int32 count() const;
	// The identifiers' bytes together.
	size_t byteCount() const;
	bool isEmpty() const;
	// The identifier at index (0 <= index < count()): its first byte and
	// its length. The pointer stays valid until the list is cleared.
	const char* itemAt(int32 index, int32* length) const;
	BString stringAt(int32 index) const;
	// How many of this list's identifiers the other list does not hold,
	// each occurrence here counted by itself. Linear: what both lists begin
	// with in the same order is compared in one pass, the rest of this one
	// indexed once with a hash table.
	int32 countMissingFrom(const identifierList& other) const;
	// The indexes of the last identifiers (at most limit) that the other
	// list does not hold, the last first.
	std::vector<int32> lastMissingFrom(const identifierList& other, int32 limit) const;
	// For each identifier of this list, whether the other list holds it.
	std::vector<bool> heldBy(const identifierList& other) const;
	void clear();
	void swap(identifierList& other);

private:
	char* Room(size_t length);
	int32 CommonStart(const identifierList& other) const;

	std::vector<std::unique_ptr<char[]>> fBlocks;
	size_t fLastUsed = 0;  // bytes taken in the last block
	size_t fLastSize = 0;  // size of the last block
	// Per identifier: block (16 bits), offset (24 bits), length (24 bits).
	std::vector<uint64> fEntries;
	size_t fBytes = 0;
};

#endif
