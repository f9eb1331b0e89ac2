// BPath keeps an absolute path with no ".", ".." or repeated slashes. The
// clean-up is by text; normalize = true also resolves symbolic links where
// the path exists.
#include <Path.h>

#include <Entry.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Splits the text at the slashes and uses parts as a stack: a name is pushed, and ".." pops the
// last one. "/a/./b//../c" pushes a and b, pops b, pushes c and returns "/a/c".
std::string
clean_path(const std::string& absolute)
{
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= absolute.size()) {
		size_t end = absolute.find('/', start);
		if (end == std::string::npos)
			end = absolute.size();
		std::string part = absolute.substr(start, end - start);
		if (part == "..") {
			// At the root ".." is dropped, so "/../a" becomes "/a".
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}
	std::string path;
	for (const std::string& part : parts)
		path += "/" + part;
	return path.empty() ? "/" : path;
}

// The absolute, cleaned form of path, or a status code.
status_t
absolute_path(const char* path, bool normalize, std::string* result)
{
	std::string full = path;
	if (full.empty() || full[0] != '/') {
		char cwd[PATH_MAX];
		if (getcwd(cwd, sizeof(cwd)) == NULL)
			return status_for_errno(errno);
		full = std::string(cwd) + "/" + full;
	}
	full = clean_path(full);
	if (normalize) {
		char resolved[PATH_MAX];
		// The ".." parts are gone by now, so one that followed a symbolic link has removed the
		// link's name, not climbed from its target. If realpath fails, the cleaned text stands.
		if (realpath(full.c_str(), resolved) != NULL)
			full = resolved;
	}
	// The limit counts the closing NUL, so 4095 bytes is the longest path accepted.
	if (full.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*result = full;
	return B_OK;
}

}  // namespace

BPath::BPath() : fPath(NULL), fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize) : BPath()
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BEntry* entry) : BPath()
{
	SetTo(entry);
}

BPath::BPath(const entry_ref* ref) : BPath()
{
	SetTo(ref);
}

BPath::BPath(const BPath& other) : BPath()
{
	*this = other;
}

BPath::~BPath()
{
	free(fPath);
}

BPath&
BPath::operator=(const BPath& other)
{
	if (this != &other) {
		Unset();
		if (other.fPath != NULL)
			fPath = strdup(other.fPath);
		fStatus = other.fStatus;
	}
	return *this;
}

BPath&
BPath::operator=(const char* path)
{
	SetTo(path);
	return *this;
}

bool
BPath::operator==(const BPath& other) const
{
	return *this == other.fPath;
}

bool
BPath::operator==(const char* path) const
{
	// Two unset paths are equal; an unset one never equals a set one.
	if (fPath == NULL || path == NULL)
		return fPath == path;
	return strcmp(fPath, path) == 0;
}

// A relative path is taken from the current folder; leaf, when given, must
// be relative and is appended.
status_t
BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	// This frees the old string before path is read, so path must not point into this object's own
	// fPath.
	Unset();
	if (path == NULL || (leaf != NULL && leaf[0] == '/'))
		return fStatus = B_BAD_VALUE;
	std::string full = path;
	if (leaf != NULL)
		full += std::string("/") + leaf;
	std::string result;
	fStatus = absolute_path(full.c_str(), normalize, &result);
	if (fStatus == B_OK)
		fPath = strdup(result.c_str());
	return fStatus;
}

status_t
BPath::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == NULL)
		return fStatus = B_BAD_VALUE;
	return fStatus = entry->GetPath(this);
}

status_t
BPath::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == NULL || ref->path() == NULL)
		return fStatus = B_BAD_VALUE;
	return SetTo(ref->path());
}

void
BPath::Unset()
{
	free(fPath);
	fPath = NULL;
	fStatus = B_NO_INIT;
}

status_t
BPath::Append(const char* path, bool normalize)
{
	if (fPath == NULL)
		return B_NO_INIT;
	if (path == NULL || path[0] == '/')
		return B_BAD_VALUE;
	// A copy, because SetTo frees fPath before it reads its argument.
	std::string base = fPath;
	return SetTo(base.c_str(), path, normalize);
}

const char*
BPath::Leaf() const
{
	if (fPath == NULL)
		return NULL;
	// A stored path starts with "/", so strrchr finds one; for the root the leaf is "".
	return strrchr(fPath, '/') + 1;
}

status_t
BPath::GetParent(BPath* parent) const
{
	if (parent == NULL)
		return B_BAD_VALUE;
	if (fPath == NULL) {
		parent->Unset();
		return B_NO_INIT;
	}
	// Without this case "/.." would clean to "/" and a climb by GetParent would never end.
	if (strcmp(fPath, "/") == 0) {
		parent->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	// Copied first, since parent may be this object; "/a/b" then becomes "/a/b/..", which cleans
	// to "/a".
	std::string base = fPath;
	return parent->SetTo(base.c_str(), "..");
}
