// Well-known folders. B_USER_SETTINGS_DIRECTORY is $XDG_CONFIG_HOME, or
// ~/.config when it is unset or not absolute. B_USER_STATE_DIRECTORY, the
// layer's own, is $XDG_STATE_HOME or ~/.local/state.
#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <SupportDefs.h>

class BPath;

enum directory_which {
	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY,
	B_USER_SETTINGS_DIRECTORY,
	B_USER_DATA_DIRECTORY,
	B_USER_CACHE_DIRECTORY,
	B_USER_STATE_DIRECTORY,
	B_SYSTEM_TEMP_DIRECTORY = 1100,
};

// create: make the folder (and its parents, owner-only) when missing.
status_t find_directory(directory_which which, BPath* path, bool create = false,
	void* volume = NULL);

#endif
