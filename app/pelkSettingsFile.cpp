#include "pelkSettingsFile.h"

#include <Alert.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>

#include <ctime>

bool pelkSettingsFile::savesRefused = false;
BString pelkSettingsFile::loadError;

BPath
pelkSettingsFile::path()
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append("Pelk.conf");
	return path;
}

bool
pelkSettingsFile::read(BMessage* settings)
{
	BFile file(path().Path(), B_READ_ONLY);
	status_t status = file.InitCheck();
	if (status == B_ENTRY_NOT_FOUND)
		return false;
	status_t understood = status == B_OK ? settings->Unflatten(&file) : status;
	if (understood == B_OK)
		return true;
	file.Unset();
	setAside();
	return status == B_OK && understood != B_BAD_VALUE;
}

// The damaged file keeps its bytes under a new name in its own folder.
void
pelkSettingsFile::setAside()
{
	BString name = damagedName();
	BEntry entry(path().Path());
	if (entry.Rename(name.String()) != B_OK) {
		savesRefused = true;
		loadError = "File load error: the file could not be set aside; nothing is saved this run";
		return;
	}
	loadError = "File load error: kept as ";
	loadError << name;
}

// Pelk.conf.damaged-YYYYMMDD-HHMMSS in local time, with -2, -3, ... after
// it when a file of that name is there already.
BString
pelkSettingsFile::damagedName()
{
	time_t now = time(NULL);
	struct tm local;
	localtime_r(&now, &local);
	char stamp[32];
	strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
	BString base("Pelk.conf.damaged-");
	base << stamp;
	BPath folder;
	path().GetParent(&folder);
	BString name = base;
	for (int32 n = 2; BEntry(BPath(folder.Path(), name.String()).Path()).Exists(); n++) {
		name = base;
		name << "-" << n;
	}
	return name;
}

void
pelkSettingsFile::tellLoadError()
{
	if (loadError.IsEmpty())
		return;
	BString text = loadError;
	loadError = "";
	(new BAlert("", text.String(), "ok", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

// A link, or a chain of them, is followed to its final target, which is
// written where it is; a link that leads nowhere is not replaced.
bool
pelkSettingsFile::write(const BMessage& settings)
{
	if (savesRefused)
		return false;
	BEntry link(path().Path());
	BEntry target(path().Path(), true);
	BPath targetPath;
	if (target.InitCheck() != B_OK || target.GetPath(&targetPath) != B_OK)
		return false;
	if (link.IsSymLink() && !target.Exists())
		return false;
	return writeInPlace(targetPath, settings);
}

// Writes a new file beside the old one and puts it in the old one's place
// only once it is complete on disk, so a failed save never costs the list
// that was saved before. The file is the user's alone: it holds command
// lines that the program runs.
bool
pelkSettingsFile::writeInPlace(const BPath& target, const BMessage& settings)
{
	BString temporary(target.Path());
	temporary << ".new";

	// A file left by a save that died would keep its own permissions.
	BEntry entry(temporary.String());
	if (entry.Exists() && !entry.IsDirectory())
		entry.Remove();
	BFile file;
	file.SetCreationMode(0600);
	if (file.SetTo(temporary.String(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS) != B_OK)
		return false;
	ssize_t size = 0;
	bool written = settings.Flatten(&file, &size) == B_OK && file.Sync() == B_OK;
	file.Unset();

	if (written && entry.Rename(target.Path(), true) == B_OK)
		return true;
	// Only a temporary file left behind goes: after a rename whose folder
	// could not be flushed, the entry names the saved file.
	BEntry(temporary.String()).Remove();
	return false;
}
