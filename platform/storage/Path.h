// BPath: an absolute, normalised path.
#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BEntry;
struct entry_ref;

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = NULL, bool normalize = false);
	BPath(const BEntry* entry);
	BPath(const entry_ref* ref);
	BPath(const BPath& other);
	~BPath();

	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);
	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;

	status_t SetTo(const char* path, const char* leaf = NULL, bool normalize = false);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const entry_ref* ref);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	// A refused argument leaves the path as it was, but a failure in building the new one leaves
	// it unset.
	status_t Append(const char* path, bool normalize = false);
	// NULL while unset; otherwise the pointer lasts only until this object is next changed or
	// destroyed.
	const char* Path() const { return fPath; }
	const char* Leaf() const;
	status_t GetParent(BPath* parent) const;

private:
	// Allocated by strdup and owned here, so copying duplicates it and the destructor frees it.
	char* fPath;
	status_t fStatus;
};

#endif
