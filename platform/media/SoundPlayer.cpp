// BSoundPlayer: one thread per player that writes its queued sounds to
// ALSA's "default" device, opening the device for each sound.
#include "SoundPlayer.h"

#include "Sound.h"

#include <OS.h>

#include <alsa/asoundlib.h>

#include <cstring>
#include <vector>

namespace {

// libasound writes its failures to stderr; a missing card is no news here.
void
QuietAlsaErrors(const char*, int, const char*, int, const char*, ...)
{
}

void
SilenceAlsaOnce()
{
	// The handler is global to the process, so one installation serves all players.
	static std::once_flag once;
	std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

snd_pcm_format_t
AlsaFormat(uint32 format)
{
	switch (format) {
		case media_raw_audio_format::B_AUDIO_FLOAT: return SND_PCM_FORMAT_FLOAT;
		case media_raw_audio_format::B_AUDIO_INT: return SND_PCM_FORMAT_S32;
		case media_raw_audio_format::B_AUDIO_SHORT: return SND_PCM_FORMAT_S16;
		case media_raw_audio_format::B_AUDIO_UCHAR: return SND_PCM_FORMAT_U8;
		case media_raw_audio_format::B_AUDIO_CHAR: return SND_PCM_FORMAT_S8;
		default: return SND_PCM_FORMAT_UNKNOWN;
	}
}

template <typename Sample>
void
Scale(void* data, size_t bytes, float volume, float silence = 0)
{
	Sample* samples = static_cast<Sample*>(data);
	// Scaling is done around silence, not zero: at volume 0.5 an unsigned 200 becomes (200 - 128)
	// * 0.5 + 128 = 164. Scaling from zero would shift the whole wave.
	for (size_t i = 0; i < bytes / sizeof(Sample); i++)
		samples[i] = static_cast<Sample>((samples[i] - silence) * volume + silence);
}

// Multiplies the samples in place by volume (below 1.0 only: no clipping).
void
ApplyVolume(void* data, size_t bytes, uint32 format, float volume)
{
	switch (format) {
		case media_raw_audio_format::B_AUDIO_FLOAT: Scale<float>(data, bytes, volume); break;
		case media_raw_audio_format::B_AUDIO_INT: Scale<int32>(data, bytes, volume); break;
		case media_raw_audio_format::B_AUDIO_SHORT: Scale<int16>(data, bytes, volume); break;
		case media_raw_audio_format::B_AUDIO_UCHAR: Scale<uint8>(data, bytes, volume, 128); break;
		case media_raw_audio_format::B_AUDIO_CHAR: Scale<int8>(data, bytes, volume); break;
	}
}

// Frames per write; a smaller chunk makes volume changes and stops take effect sooner, at the cost
// of more writes.
const snd_pcm_uframes_t kChunkFrames = 1024;

}  // namespace

BSoundPlayer::BSoundPlayer(const media_raw_audio_format* format, const char*,
	BufferPlayerFunc playBuffer, EventNotifierFunc notifier, void*)
	: fStatus(B_OK),
	  fFormat(format != NULL ? *format : media_raw_audio_format::wildcard),
	  fRunning(false),
	  fStopping(false),
	  fNextId(1),
	  fPlaying(0),
	  fCutOff(0),
	  fVolume(1.0f)
{
	// Only queued sounds are played, so a player given callbacks is refused, as is a format ALSA
	// cannot be told. Start then returns this status and no thread runs.
	if (format == NULL || playBuffer != NULL || notifier != NULL
		|| AlsaFormat(fFormat.format) == SND_PCM_FORMAT_UNKNOWN || fFormat.channel_count == 0
		|| fFormat.frame_rate <= 0)
		fStatus = B_MEDIA_BAD_FORMAT;
	SilenceAlsaOnce();
}

BSoundPlayer::~BSoundPlayer()
{
	// The thread uses this object's members, so it must have ended before they are destroyed.
	Stop(true, true);
	// Sounds still queued: the thread ended before it reached them.
	for (const Playback& playback : fQueue)
		playback.sound->ReleaseRef();
}

status_t
BSoundPlayer::Start()
{
	if (fStatus != B_OK)
		return fStatus;
	std::unique_lock<std::mutex> lock(fMutex);
	if (fRunning)
		return B_OK;
	if (fThread.joinable()) {
		// A thread that Stop(false) asked to end; it takes the lock on its way.
		lock.unlock();
		fThread.join();
		lock.lock();
	}
	// Reset under the lock before the thread exists; with fStopping still set, it would end at
	// once.
	fRunning = true;
	fStopping = false;
	fCutOff = 0;
	fThread = std::thread([this] { Run(); });
	return B_OK;
}

void
BSoundPlayer::Stop(bool block, bool flush)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (flush)
			DropQueued();
		// Marks the current sound for Play to break off, or holds 0 when none plays, since ids
		// start at 1. Without flush, the sounds behind it stay queued for a later Start.
		fCutOff = fPlaying;
		fStopping = true;
		fRunning = false;
	}
	fChanged.notify_all();
	// A thread cannot join itself. One not joined here is joined by a later Start or by a blocking
	// Stop.
	if (block && fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
		fThread.join();
}

play_id
BSoundPlayer::StartPlaying(BSound* sound, bigtime_t atTime)
{
	if (sound == NULL || sound->InitCheck() != B_OK)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> lock(fMutex);
	play_id id = fNextId++;
	// The queue holds its own reference, so the caller may release the sound right away. Whoever
	// removes the entry must release it. Sounds queued before Start wait for it.
	fQueue.push_back({id, sound->AcquireRef(), atTime});
	fChanged.notify_all();
	return id;
}

status_t
BSoundPlayer::StopPlaying(play_id id)
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (auto it = fQueue.begin(); it != fQueue.end(); ++it) {
		if (it->id != id)
			continue;
		if (id == fPlaying) {
			// Play reads the samples without the lock, so releasing the sound here could free them
			// under it.
			fCutOff = id;  // the thread stops it and removes it
		} else {
			it->sound->ReleaseRef();
			fQueue.erase(it);
		}
		return B_OK;
	}
	return B_BAD_VALUE;
}

bool
BSoundPlayer::IsPlaying(play_id id)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// An entry stays queued until Finish, so this is true both for a waiting sound and for the one
	// being heard.
	for (const Playback& playback : fQueue)
		if (playback.id == id)
			return true;
	return false;
}

bool
BSoundPlayer::HasData()
{
	std::lock_guard<std::mutex> lock(fMutex);
	return !fQueue.empty();
}

float
BSoundPlayer::Volume()
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fVolume;
}

void
BSoundPlayer::SetVolume(float volume)
{
	std::lock_guard<std::mutex> lock(fMutex);
	// Values above 1.0 are stored, but Play scales only below 1.0, so 1.5 sounds like 1.0.
	fVolume = volume < 0 ? 0 : volume;
}

void
BSoundPlayer::Run()
{
	Playback playback;
	while (NextPlayback(&playback)) {
		Play(playback);
		// Runs even when Play could not open the device, so a failing sound is removed instead of
		// being tried forever.
		Finish(playback.id);
	}
}

// Waits for the front of the queue and its start time; false when stopped.
bool
BSoundPlayer::NextPlayback(Playback* playback)
{
	std::unique_lock<std::mutex> lock(fMutex);
	for (;;) {
		if (fStopping)
			return false;
		if (!fQueue.empty()) {
			// Only the front is considered, so a sound with a later start time holds back those
			// behind it.
			bigtime_t wait = fQueue.front().start - system_time();
			if (wait <= 0) {
				*playback = fQueue.front();
				// Set under the same lock as the copy, so StopPlaying cannot release the sound
				// between the two. The entry stays in the queue and its reference keeps the
				// samples alive during Play.
				fPlaying = playback->id;
				return true;
			}
			// May wake early for a new sound, a stop or no reason, so the loop checks everything
			// again.
			fChanged.wait_for(lock, std::chrono::microseconds(wait));
		} else {
			fChanged.wait(lock);
		}
	}
}

void
BSoundPlayer::Play(const Playback& playback)
{
	snd_pcm_t* pcm = NULL;
	if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
		return;
	const BSound* sound = playback.sound;
	// The device is set up in the player's format, so the sound's samples must already be in it.
	// The last two arguments allow resampling and ask for 100000 microseconds of latency.
	if (snd_pcm_set_params(pcm, AlsaFormat(fFormat.format), SND_PCM_ACCESS_RW_INTERLEAVED,
			fFormat.channel_count, (unsigned)fFormat.frame_rate, 1, 100000)
		< 0) {
		snd_pcm_close(pcm);
		return;
	}
	size_t frameSize =
		(fFormat.format & media_raw_audio_format::B_AUDIO_SIZE_MASK) * fFormat.channel_count;
	const char* data = static_cast<const char*>(sound->Data());
	snd_pcm_uframes_t frames = sound->Size() / frameSize;
	// Volume is applied in place, so it works on a copy; the sound's own samples may be shared
	// with other players.
	std::vector<char> chunk(kChunkFrames * frameSize);
	bool cutOff = false;
	for (snd_pcm_uframes_t done = 0; done < frames && !cutOff;) {
		// 2500 frames go out as 1024, 1024 and 452.
		snd_pcm_uframes_t count = frames - done < kChunkFrames ? frames - done : kChunkFrames;
		std::memcpy(chunk.data(), data + done * frameSize, count * frameSize);
		float volume;
		{
			// Held only to read the two values, never across the write, which can block and would
			// stall the other methods.
			std::lock_guard<std::mutex> lock(fMutex);
			volume = fVolume;
			cutOff = fCutOff == playback.id;
		}
		if (volume < 1.0f)
			ApplyVolume(chunk.data(), count * frameSize, fFormat.format, volume);
		snd_pcm_sframes_t written = snd_pcm_writei(pcm, chunk.data(), count);
		// After an error such as an underrun, a successful recovery counts as 0 frames written, so
		// the same chunk is tried again. A partial write likewise moves on only by what was taken.
		if (written < 0)
			written = snd_pcm_recover(pcm, written, 1) < 0 ? -1 : 0;
		if (written < 0)
			break;
		done += written;
	}
	// Drop throws away what the device still has buffered; drain waits until it has been heard.
	if (cutOff)
		snd_pcm_drop(pcm);
	else
		snd_pcm_drain(pcm);
	snd_pcm_close(pcm);
}

void
BSoundPlayer::Finish(play_id id)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fCutOff == id)
		fCutOff = 0;
	fPlaying = 0;
	// The playing sound is still in front, since new ones join at the back and the other methods
	// leave it in place.
	if (!fQueue.empty() && fQueue.front().id == id) {
		fQueue.front().sound->ReleaseRef();
		fQueue.pop_front();
	}
}

// Called with fMutex held: drops every sound except the one playing.
void
BSoundPlayer::DropQueued()
{
	for (auto it = fQueue.begin(); it != fQueue.end();) {
		if (it->id == fPlaying) {
			++it;
			continue;
		}
		it->sound->ReleaseRef();
		it = fQueue.erase(it);
	}
}
