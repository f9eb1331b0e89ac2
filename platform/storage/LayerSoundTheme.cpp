/*
 * Finds the file for a sound name by probing the file system. layer_theme_sound tries the name and
 * then ever shorter forms of it; for each, FindExactly goes through the folders from ThemeFolders
 * and SoundFolders and stops at the first hit. Nothing is cached, so the environment and index
 * files are read again for each form.
 */
#include <LayerSoundTheme.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char kTheme[] = "freedesktop";

std::vector<std::string>
SplitAt(const std::string& text, char separator)
{
	std::vector<std::string> parts;
	size_t start = 0;
	// Empty parts are kept, and a text without the separator comes back as one part.
	for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
		parts.push_back(text.substr(start, end - start));
	parts.push_back(text.substr(start));
	return parts;
}

// The theme's folders in every data folder, most personal first.
std::vector<std::string>
ThemeFolders()
{
	std::vector<std::string> bases;
	const char* home = getenv("XDG_DATA_HOME");
	if (home != nullptr && home[0] == '/')
		bases.push_back(home);
	else if (const char* user = getenv("HOME"))
		bases.push_back(std::string(user) + "/.local/share");
	const char* dirs = getenv("XDG_DATA_DIRS");
	for (const std::string& dir :
		SplitAt(dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share", ':')) {
		if (!dir.empty() && dir[0] == '/')
			bases.push_back(dir);
	}
	std::vector<std::string> folders;
	for (const std::string& base : bases)
		folders.push_back(base + "/sounds/" + kTheme);
	return folders;
}

// The folders that index.theme lists on its "Directories=" line.
std::vector<std::string>
SoundFolders(const std::string& theme)
{
	std::ifstream index(theme + "/index.theme");
	for (std::string line; std::getline(index, line);) {
		// Searching backwards from position 0 can match only at the start of the line; 12 is the
		// length of "Directories=".
		if (line.rfind("Directories=", 0) == 0)
			return SplitAt(line.substr(12), ',');
	}
	return {"stereo"};
}

bool
IsFile(const std::string& path)
{
	struct stat status;
	return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file of exactly that name, "" for none; *disabled when the user
// turned the sound off.
std::string
FindExactly(const std::string& name, bool* disabled)
{
	for (const std::string& theme : ThemeFolders()) {
		for (const std::string& folder : SoundFolders(theme)) {
			std::string stem = theme + "/" + folder + "/" + name;
			// The marker is tested before the sounds of its own folder and also hides those in
			// later folders, but a sound found in an earlier folder wins over it.
			if (IsFile(stem + ".disabled")) {
				*disabled = true;
				return "";
			}
			for (const char* extension : {".oga", ".ogg", ".wav"}) {
				if (IsFile(stem + extension))
					return stem + extension;
			}
		}
	}
	return "";
}

}  // namespace

BString
layer_theme_sound(const char* name)
{
	std::string wanted = name != nullptr ? name : "";
	while (!wanted.empty()) {
		bool disabled = false;
		std::string found = FindExactly(wanted, &disabled);
		// A disabled name must end the search here, or turning off "message-new" would still play
		// "message".
		if (!found.empty() || disabled)
			return BString(found.c_str());
		size_t dash = wanted.rfind('-');
		// A name with no dash left becomes empty, which ends the loop.
		wanted = dash == std::string::npos ? "" : wanted.substr(0, dash);
	}
	return BString();
}
