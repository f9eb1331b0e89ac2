// pelkSettingsFile: where the mailbox list lives between runs, Pelk.conf in
// the user's settings folder, and how it is read and written.
//
// A file that is there but cannot be opened or understood is never taken
// for an empty list: it is set aside at once under a name of its own
// (Pelk.conf.damaged-YYYYMMDD-HHMMSS) and the user is told (tellLoadError,
// once the application runs). When it cannot be set aside, nothing is
// saved for the rest of the run, so it stays as it is. A save writes a new
// file beside the one it replaces and puts it in its place only once it is
// complete; through a symbolic link it writes the link's final target, in
// the target's folder, and the link stays.
#ifndef PELK_SETTINGS_FILE_H
#define PELK_SETTINGS_FILE_H

#include <Path.h>
#include <String.h>

class BMessage;

class pelkSettingsFile {
public:
	static BPath path();
	// Reads the settings message; false when there is none to use (no file,
	// or a file set aside). What a cut file held whole is still read.
	static bool read(BMessage* settings);
	// False when the file could not be written; it is then as it was.
	static bool write(const BMessage& settings);
	// Shows what went wrong when the file was read, if anything did; once.
	static void tellLoadError();

private:
	static void setAside();
	static BString damagedName();
	static bool writeInPlace(const BPath& target, const BMessage& settings);

	static bool savesRefused;
	static BString loadError;  // not yet shown
};

#endif
