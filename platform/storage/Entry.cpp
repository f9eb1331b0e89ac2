// BEntry: an entry named by path; it need not exist, but its folder must.
#include <Entry.h>

#include <LayerAtomicFile.h>
#include <Path.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the system follows in one path.
const int kMaxLinks = 40;

// Follows symbolic links from path to the entry they finally name (which
// need not exist).
status_t
traverse_links(std::string* path)
{
	// With kMaxLinks at 40 there are 41 passes: after 40 links the last pass can still find a
	// plain entry and succeed, while a 41st link, or a loop of links, ends in B_LINK_LIMIT.
	for (int links = 0; links <= kMaxLinks; links++) {
		struct stat info;
		// A failing lstat ends the walk with success, because the final entry may be missing;
		// SetTo checks its folder afterwards.
		if (lstat(path->c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
			return B_OK;
		char target[PATH_MAX];
		// readlink writes no terminating zero, so one byte of the buffer is kept back for it.
		ssize_t length = readlink(path->c_str(), target, sizeof(target) - 1);
		if (length < 0)
			return status_for_errno(errno);
		target[length] = '\0';
		BPath next;
		if (target[0] == '/') {
			next.SetTo(target);
		} else {
			// A relative target counts from the folder that holds the link: "/a/link" holding
			// "x/y" leads to "/a/x/y".
			BPath folder;
			BPath(path->c_str()).GetParent(&folder);
			next.SetTo(folder.Path(), target);
		}
		if (next.InitCheck() != B_OK)
			return next.InitCheck();
		*path = next.Path();
	}
	return B_LINK_LIMIT;
}

}  // namespace

BEntry::BEntry() : fPath(NULL), fStatus(B_NO_INIT)
{
}

// Delegating to the default constructor sets fPath to NULL first, since SetTo begins by freeing
// it. The outcome is left for InitCheck.
BEntry::BEntry(const char* path, bool traverse) : BEntry()
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : BEntry()
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& other) : BEntry()
{
	*this = other;
}

BEntry::~BEntry()
{
	free(fPath);
}

BEntry&
BEntry::operator=(const BEntry& other)
{
	// Without this test, assigning an entry to itself would free the path before copying it.
	if (this != &other) {
		Unset();
		if (other.fPath != NULL)
			fPath = strdup(other.fPath);
		// Comes after Unset, which resets the status; a copy of a failed entry thus carries the
		// same error.
		fStatus = other.fStatus;
	}
	return *this;
}

status_t
BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	// An empty path names no entry (made absolute it would be the current
	// folder).
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	BPath clean(path);
	if (clean.InitCheck() != B_OK)
		return fStatus = clean.InitCheck();
	std::string full = clean.Path();
	if (traverse) {
		status_t status = traverse_links(&full);
		if (status != B_OK)
			return fStatus = status;
	}
	BPath folder;
	struct stat info;
	// The root has no parent, so GetParent fails for it and the folder check is skipped. stat
	// follows links, so a link to a folder will do as the parent.
	if (BPath(full.c_str()).GetParent(&folder) == B_OK) {
		if (stat(folder.Path(), &info) != 0)
			return fStatus = status_for_errno(errno);
		if (!S_ISDIR(info.st_mode))
			return fStatus = B_NOT_A_DIRECTORY;
	}
	// The path is stored after all checks have passed; on the error returns above, fPath stays
	// NULL from Unset, which the other methods test for.
	fPath = strdup(full.c_str());
	return fStatus = B_OK;
}

status_t
BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == NULL || ref->path() == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path(), traverse);
}

void
BEntry::Unset()
{
	free(fPath);
	fPath = NULL;
	fStatus = B_NO_INIT;
}

bool
BEntry::Exists() const
{
	// lstat looks at the entry itself, here and in the three tests below: a link whose target is
	// gone still exists, and a link to a file is a symlink but not a file.
	struct stat info;
	return fPath != NULL && lstat(fPath, &info) == 0;
}

bool
BEntry::IsFile() const
{
	struct stat info;
	return fPath != NULL && lstat(fPath, &info) == 0 && S_ISREG(info.st_mode);
}

bool
BEntry::IsDirectory() const
{
	struct stat info;
	return fPath != NULL && lstat(fPath, &info) == 0 && S_ISDIR(info.st_mode);
}

bool
BEntry::IsSymLink() const
{
	struct stat info;
	return fPath != NULL && lstat(fPath, &info) == 0 && S_ISLNK(info.st_mode);
}

status_t
BEntry::GetRef(entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (fPath == NULL)
		return B_NO_INIT;
	return ref->set_path(fPath);
}

status_t
BEntry::GetPath(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fPath == NULL) {
		path->Unset();
		return B_NO_INIT;
	}
	return path->SetTo(fPath);
}

// buffer must hold B_FILE_NAME_LENGTH bytes.
status_t
BEntry::GetName(char* buffer) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	// Emptied first, so that the caller finds a valid string on the error returns below too.
	buffer[0] = '\0';
	if (fPath == NULL)
		return B_NO_INIT;
	// Relies on fPath being absolute, so that a slash is always found. The root gives an empty
	// name.
	const char* leaf = strrchr(fPath, '/') + 1;
	// A name of exactly B_FILE_NAME_LENGTH characters is refused too, since its terminating zero
	// would not fit.
	if (strlen(leaf) >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	strcpy(buffer, leaf);
	return B_OK;
}

status_t
BEntry::GetParent(BEntry* parent) const
{
	if (parent == NULL)
		return B_BAD_VALUE;
	if (fPath == NULL) {
		parent->Unset();
		return B_NO_INIT;
	}
	BPath folder;
	status_t status = BPath(fPath).GetParent(&folder);
	// Happens for the root, which has no parent; the caller's entry is then unset rather than left
	// at its former path.
	if (status != B_OK) {
		parent->Unset();
		return status;
	}
	return parent->SetTo(folder.Path());
}

status_t
BEntry::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	if (fPath == NULL)
		return B_NO_INIT;
	struct stat info;
	// Unlike the tests above, stat follows links: a link reports the size of what it names, and
	// fails when that is missing.
	if (stat(fPath, &info) != 0)
		return status_for_errno(errno);
	*size = info.st_size;
	return B_OK;
}

status_t
BEntry::Remove()
{
	if (fPath == NULL)
		return B_NO_INIT;
	// IsDirectory does not follow links, so a link to a folder goes to unlink and the folder
	// itself stays. rmdir refuses a folder that is not empty. fPath is kept either way.
	int result = IsDirectory() ? rmdir(fPath) : unlink(fPath);
	return result == 0 ? B_OK : status_for_errno(errno);
}

// A relative path names a place in the entry's own folder. The new name is
// flushed to the device with its folder; when that fails the entry is
// renamed all the same (it names the new place) and the error is returned.
status_t
BEntry::Rename(const char* path, bool clobber)
{
	if (fPath == NULL)
		return B_NO_INIT;
	if (path == NULL || *path == '\0')
		return B_BAD_VALUE;
	BPath target;
	if (path[0] == '/') {
		target.SetTo(path);
	} else {
		BPath folder;
		BPath(fPath).GetParent(&folder);
		target.SetTo(folder.Path(), path);
	}
	if (target.InitCheck() != B_OK)
		return target.InitCheck();
	struct stat info;
	if (!clobber && lstat(target.Path(), &info) == 0)
		return B_FILE_EXISTS;
	if (rename(fPath, target.Path()) != 0)
		return status_for_errno(errno);
	free(fPath);
	fPath = strdup(target.Path());
	return sync_folder_of(fPath);
}
