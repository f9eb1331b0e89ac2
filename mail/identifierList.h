// identifierList: the unique identifiers of one mailbox listing, kept
// compactly: every identifier's bytes one after another in one buffer, and
// one offset per identifier where it ends. A listing of a million lines
// thus costs its bytes and four more per line, not an object per line.
//
// Identifiers are byte strings; two are the same when their bytes are
// equal. The list is not locked: its owner guards it.
#ifndef PELK_IDENTIFIER_LIST_H
#define PELK_IDENTIFIER_LIST_H

#include <String.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class identifierList {
public:
	void append(const char* bytes, int32 length);
	void append(const BString& identifier);
	int32 count() const;
	// The identifiers' bytes together (what the buffer holds).
	size_t byteCount() const;
	bool isEmpty() const;
	// The identifier at index (0 <= index < count()): its first byte and
	// its length. The pointer stays valid until the list changes.
	const char* itemAt(int32 index, int32* length) const;
	BString stringAt(int32 index) const;
	// How many of this list's identifiers the other list does not hold,
	// each occurrence here counted by itself. Linear: the other list is
	// indexed once with a hash table.
	int32 countMissingFrom(const identifierList& other) const;
	void clear();
	void swap(identifierList& other);

private:
	size_t Start(int32 index) const;

	std::string fBytes;
	std::vector<uint32> fEnds;  // end offset of each identifier in fBytes
};

#endif
