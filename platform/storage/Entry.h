// entry_ref names a file system entry (which need not exist); BEntry is an
// entry that can be asked about.
//
// On this platform an entry_ref carries the entry's absolute path; `name`
// points at its last component. device and directory are those of the
// parent folder, when it exists.
#ifndef _ENTRY_H
#define _ENTRY_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BPath;

struct entry_ref {
	entry_ref();
	entry_ref(const char* path);
	entry_ref(const entry_ref& other);
	~entry_ref();

	entry_ref& operator=(const entry_ref& other);
	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	status_t set_name(const char* name);
	// The layer's own: the absolute path of the entry, or NULL when unset.
	status_t set_path(const char* path);
	const char* path() const { return fPath; }

	dev_t device;
	ino_t directory;
	char* name;

private:
	char* fPath;
};

class BEntry {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BEntry& other);
	virtual ~BEntry();

	BEntry& operator=(const BEntry& other);

	// traverse: follow symbolic links to the entry they finally name.
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();
	status_t InitCheck() const { return fStatus; }

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetName(char* buffer) const;
	status_t GetParent(BEntry* parent) const;
	status_t GetSize(off_t* size) const;
	status_t Remove();
	status_t Rename(const char* path, bool clobber = false);

private:
	char* fPath;
	status_t fStatus;
};

#endif
