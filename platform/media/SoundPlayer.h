// BSoundPlayer: plays sounds on a thread of its own through ALSA's
// "default" device, at the player's format (give it the sound's own, so no
// conversion is needed) and its volume.
//
// Start() starts the thread; StartPlaying() queues a sound, which the
// thread plays whole, each sound in the order started, and returns at once.
// The device is opened for each sound and drained and closed after it, so a
// sound counts as playing until it has been heard to its end. When no device
// can be opened (no card, no sound service) the sound is dropped: nothing is
// heard and nothing is reported; the player stays usable.
//
// The buffer-filling hook of the original API is not offered: the player
// plays only the sounds handed to it; the hook arguments must be NULL.
#ifndef _SOUND_PLAYER_H
#define _SOUND_PLAYER_H

#include <MediaDefs.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class BSound;

typedef int32 play_id;

class BSoundPlayer {
public:
	typedef void (*BufferPlayerFunc)(void* cookie, void* buffer, size_t size,
		const media_raw_audio_format& format);
	typedef void (*EventNotifierFunc)(void* cookie, int32 what, ...);

	BSoundPlayer(const media_raw_audio_format* format, const char* name = NULL,
		BufferPlayerFunc playBuffer = NULL, EventNotifierFunc notifier = NULL, void* cookie = NULL);
	virtual ~BSoundPlayer();

	status_t InitCheck() const { return fStatus; }
	media_raw_audio_format Format() const { return fFormat; }

	status_t Start();
	// block: wait until the thread has ended; flush: drop the sounds not yet
	// played (the one playing is cut off either way).
	void Stop(bool block = true, bool flush = true);

	// Queues sound (the player holds a reference until it is done) and
	// returns its id, or a negative status. atTime is when to start, in
	// system_time() microseconds; 0 or a past time starts at once.
	play_id StartPlaying(BSound* sound, bigtime_t atTime = 0);
	status_t StopPlaying(play_id id);
	bool IsPlaying(play_id id);
	// Whether any sound is queued or playing.
	bool HasData();

	float Volume();
	void SetVolume(float volume);

	BSoundPlayer(const BSoundPlayer&) = delete;
	BSoundPlayer& operator=(const BSoundPlayer&) = delete;

private:
	struct Playback {
		play_id id;
		BSound* sound;
		bigtime_t start;
	};

	void Run();
	bool NextPlayback(Playback* playback);
	void Play(const Playback& playback);
	void Finish(play_id id);
	void DropQueued();

	status_t fStatus;
	media_raw_audio_format fFormat;
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::deque<Playback> fQueue;  // in the order started
	std::thread fThread;
	bool fRunning;
	bool fStopping;
	play_id fNextId;
	play_id fPlaying;  // the sound the thread is playing, or 0
	play_id fCutOff;   // the playing sound that should stop, or 0
	float fVolume;
};

#endif
