// entry_ref: an entry by its absolute path.
#include <Entry.h>

#include <Path.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

entry_ref::entry_ref() : device(-1), directory(-1), name(NULL), fPath(NULL)
{
}

entry_ref::entry_ref(const char* path) : entry_ref()
{
	set_path(path);
}

entry_ref::entry_ref(const entry_ref& other) : entry_ref()
{
	*this = other;
}

entry_ref::~entry_ref()
{
	// name points into this same block and must not be freed by itself.
	free(fPath);
}

entry_ref&
entry_ref::operator=(const entry_ref& other)
{
	if (this != &other) {
		// set_path looks the parent folder up afresh; the two assignments after it put back the
		// values other holds, so the copy matches even if the folder has changed since.
		set_path(other.fPath);
		device = other.device;
		directory = other.directory;
	}
	return *this;
}

bool
entry_ref::operator==(const entry_ref& other) const
{
	// Two unset references are equal, an unset and a set one are not. device and directory take no
	// part.
	if (fPath == NULL || other.fPath == NULL)
		return fPath == other.fPath;
	return strcmp(fPath, other.fPath) == 0;
}

// Keeps the folder, changes the last component.
status_t
entry_ref::set_name(const char* newName)
{
	if (fPath == NULL)
		return B_NO_INIT;
	if (newName == NULL || *newName == '\0' || strchr(newName, '/') != NULL)
		return B_BAD_VALUE;
	BPath parent;
	BPath(fPath).GetParent(&parent);
	// The temporary BPath holds the new path in its own memory until set_path returns, so set_path
	// may free fPath first.
	return set_path(BPath(parent.Path(), newName).Path());
}

// NULL unsets the reference.
status_t
entry_ref::set_path(const char* path)
{
	free(fPath);
	fPath = NULL;
	name = NULL;
	device = -1;
	directory = -1;
	if (path == NULL)
		return B_OK;
	BPath clean(path);
	if (clean.InitCheck() != B_OK)
		return clean.InitCheck();
	fPath = strdup(clean.Path());
	name = strrchr(fPath, '/') + 1;

	BPath parent;
	struct stat info;
	// For the root, or when the folder is missing, device and directory stay -1 and the call still
	// succeeds.
	if (clean.GetParent(&parent) == B_OK && stat(parent.Path(), &info) == 0) {
		device = info.st_dev;
		directory = info.st_ino;
	}
	return B_OK;
}
