/*
 * Builds a folder path from the top down with one mkdir per prefix, then checks by stat that the
 * full path is a folder.
 */
#include <Directory.h>

#include <StorageDefs.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

status_t
create_directory(const char* path, mode_t mode)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string folder(path);
	// Starting at 1 skips the root slash: "/a/b" makes "/a", then at npos the whole "/a/b".
	for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
		std::string part = folder.substr(0, slash);
		if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
			return status_for_errno(errno);
		if (slash == std::string::npos)
			break;
	}
	struct stat info;
	if (stat(path, &info) != 0)
		return status_for_errno(errno);
	return S_ISDIR(info.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
}
