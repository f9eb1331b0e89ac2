// classSound: plays one sound file, for one new-mail alert. The file is read
// whole when the object is made and plays at its own format on a player of
// its own, so alerts overlap and starting one never waits. Any failure
// (empty path, no such file, a folder, not a sound) leaves the object not
// ready: it plays nothing and reports nothing.
#ifndef CLASS_SOUND_H
#define CLASS_SOUND_H

#include <Entry.h>
#include <MediaDefs.h>
#include <SoundPlayer.h>

class BSound;

class classSound {
public:
	classSound(const char* path, const char* name);
	~classSound();

	// Starts the sound unless it is not ready or still playing.
	void PlaySound();
	bool IsPlaying();

	classSound(const classSound&) = delete;
	classSound& operator=(const classSound&) = delete;

private:
	bool LoadSound(const char* path);

	BSoundPlayer* player;  // exists exactly when ready
	play_id playId;
	BSound* sound;
	bool ready;
	BEntry entry;
	entry_ref ref;
	media_raw_audio_format format;
};

#endif
