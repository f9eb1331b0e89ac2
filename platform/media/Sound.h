// BSound: a sound file read whole into memory (any format libsndfile reads:
// WAV, AIFF, AU, FLAC, Ogg, MP3, ...). The samples keep the file's rate and
// channels; 8- and 16-bit integer files keep their sample size, 24- and
// 32-bit ones become 32-bit integers and all others 32-bit floats, in host
// byte order.
//
// A BSound is shared by counting references: it starts with one, held by
// its maker; AcquireRef adds one, ReleaseRef gives one up and deletes the
// sound with the last.
#ifndef _SOUND_H
#define _SOUND_H

#include <MediaDefs.h>
#include <SupportDefs.h>

#include <atomic>
#include <vector>

struct entry_ref;

class BSound {
public:
	// loadIntoMemory is accepted for the API's sake: a sound is always
	// loaded whole.
	BSound(const entry_ref* ref, bool loadIntoMemory = true);

	// B_OK, or why the file could not be read as a sound.
	status_t InitCheck() const { return fStatus; }
	const media_raw_audio_format& Format() const { return fFormat; }
	// The samples, interleaved.
	const void* Data() const { return fData.data(); }
	size_t Size() const { return fData.size(); }
	// Frames in the sound.
	int64 CountFrames() const;

	BSound* AcquireRef();
	bool ReleaseRef();  // true when this released the last reference

	BSound(const BSound&) = delete;
	BSound& operator=(const BSound&) = delete;

private:
	~BSound();

	status_t fStatus;
	media_raw_audio_format fFormat;
	std::vector<char> fData;
	std::atomic<int32> fRefCount;
};

#endif
