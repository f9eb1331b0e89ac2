// The well-known folders, after the XDG base directory rules: a variable
// counts only when it holds an absolute path.
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Folders that find_directory creates are the user's alone.
const mode_t kFolderMode = 0700;

std::string
absolute_variable(const char* name)
{
	const char* value = getenv(name);
	return (value != NULL && value[0] == '/') ? value : "";
}

std::string
home_folder()
{
	std::string home = absolute_variable("HOME");
	if (!home.empty())
		return home;
	struct passwd entry;
	struct passwd* found = NULL;
	char buffer[4096];
	if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != NULL
		&& found->pw_dir != NULL && found->pw_dir[0] == '/') {
		return found->pw_dir;
	}
	return "";
}

// The folder from an XDG variable, else fallback under the home folder.
std::string
xdg_folder(const char* variable, const char* fallback)
{
	std::string folder = absolute_variable(variable);
	if (!folder.empty())
		return folder;
	std::string home = home_folder();
	return home.empty() ? "" : home + "/" + fallback;
}

std::string
folder_for(directory_which which)
{
	switch (which) {
		case B_USER_DIRECTORY: return home_folder();
		case B_USER_CONFIG_DIRECTORY:
		case B_USER_SETTINGS_DIRECTORY: return xdg_folder("XDG_CONFIG_HOME", ".config");
		case B_USER_DATA_DIRECTORY: return xdg_folder("XDG_DATA_HOME", ".local/share");
		case B_USER_CACHE_DIRECTORY: return xdg_folder("XDG_CACHE_HOME", ".cache");
		case B_USER_STATE_DIRECTORY: return xdg_folder("XDG_STATE_HOME", ".local/state");
		case B_SYSTEM_TEMP_DIRECTORY: {
			std::string temp = absolute_variable("TMPDIR");
			return temp.empty() ? "/tmp" : temp;
		}
	}
	return "";
}

}  // namespace

status_t
find_directory(directory_which which, BPath* path, bool create, void* /*volume*/)
{
	if (path == NULL)
		return B_BAD_VALUE;
	std::string folder = folder_for(which);
	if (folder.empty()) {
		path->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	status_t status = path->SetTo(folder.c_str());
	if (status != B_OK || !create)
		return status;
	status = create_directory(path->Path(), kFolderMode);
	if (status != B_OK)
		path->Unset();
	return status;
}
