// BSound: the whole file read with libsndfile.
#include "Sound.h"

#include <Entry.h>

#include <sndfile.h>

#include <cstring>
#include <mutex>

const media_raw_audio_format media_raw_audio_format::wildcard = {0, 0, 0, 0, 0};

namespace {

// sf_open keeps the text of its last failure in a global buffer.
std::mutex sOpenLock;

// The sample format the file's samples are kept in.
uint32
SampleFormatFor(int fileFormat)
{
	// Only the sample encoding counts, not the container type. Encodings not listed, such as
	// compressed ones, are read as floats.
	switch (fileFormat & SF_FORMAT_SUBMASK) {
		case SF_FORMAT_PCM_U8: return media_raw_audio_format::B_AUDIO_UCHAR;
		case SF_FORMAT_PCM_S8: return media_raw_audio_format::B_AUDIO_CHAR;
		case SF_FORMAT_PCM_16: return media_raw_audio_format::B_AUDIO_SHORT;
		case SF_FORMAT_PCM_24:
		case SF_FORMAT_PCM_32: return media_raw_audio_format::B_AUDIO_INT;
		default: return media_raw_audio_format::B_AUDIO_FLOAT;
	}
}

// Reads every frame of file as format; false on a short read.
bool
ReadFrames(SNDFILE* file, const SF_INFO& info, uint32 format, std::vector<char>* data)
{
	sf_count_t samples = info.frames * info.channels;
	// The low four bits of a format are its bytes per sample: 0x24 gives 4, 0x11 gives 1.
	size_t sampleSize = format & media_raw_audio_format::B_AUDIO_SIZE_MASK;
	data->resize(samples * sampleSize);
	sf_count_t read = 0;
	switch (format) {
		case media_raw_audio_format::B_AUDIO_FLOAT:
			read = sf_read_float(file, reinterpret_cast<float*>(data->data()), samples);
			break;
		case media_raw_audio_format::B_AUDIO_INT:
			read = sf_read_int(file, reinterpret_cast<int*>(data->data()), samples);
			break;
		case media_raw_audio_format::B_AUDIO_SHORT:
			read = sf_read_short(file, reinterpret_cast<short*>(data->data()), samples);
			break;
		default: {
			// 8-bit files: libsndfile reads them as the high byte of a short.
			std::vector<short> wide(samples);
			read = sf_read_short(file, wide.data(), samples);
			bool isUnsigned = format == media_raw_audio_format::B_AUDIO_UCHAR;
			// An unsigned byte of 200 arrives as (200 - 128) * 256 = 18432; the shift gives 72 and
			// adding 128 restores 200. Signed files need only the shift.
			for (sf_count_t i = 0; i < samples; i++)
				(*data)[i] = static_cast<char>((wide[i] >> 8) + (isUnsigned ? 128 : 0));
			break;
		}
	}
	return read == samples;
}

}  // namespace

BSound::BSound(const entry_ref* ref, bool)
	: fStatus(B_BAD_VALUE),
	  fFormat(media_raw_audio_format::wildcard),
	  fRefCount(1)
{
	// Leaves B_BAD_VALUE from the initialiser as the status.
	if (ref == NULL || ref->path() == NULL)
		return;
	SF_INFO info;
	// libsndfile requires the format field to be zero when opening for reading.
	std::memset(&info, 0, sizeof info);
	SNDFILE* file;
	{
		std::lock_guard<std::mutex> lock(sOpenLock);
		file = sf_open(ref->path(), SFM_READ, &info);
	}
	if (file == NULL) {
		fStatus = B_MEDIA_BAD_FORMAT;
		return;
	}
	uint32 format = SampleFormatFor(info.format);
	if (info.channels > 0 && info.samplerate > 0 && ReadFrames(file, info, format, &fData)) {
		fFormat.frame_rate = info.samplerate;
		fFormat.channel_count = info.channels;
		fFormat.format = format;
		fFormat.byte_order = B_MEDIA_HOST_ENDIAN;
		fFormat.buffer_size = 4096;
		fStatus = B_OK;
	} else {
		// A short read may leave partly filled samples; clearing them keeps a failed sound empty.
		fData.clear();
		fStatus = B_MEDIA_BAD_FORMAT;
	}
	sf_close(file);
}

BSound::~BSound()
{
}

int64
BSound::CountFrames() const
{
	size_t frameSize =
		(fFormat.format & media_raw_audio_format::B_AUDIO_SIZE_MASK) * fFormat.channel_count;
	// A sound that failed to load keeps the wildcard format, whose frame size is 0, so this test
	// avoids dividing by zero.
	return frameSize == 0 ? 0 : fData.size() / frameSize;
}

BSound*
BSound::AcquireRef()
{
	// Relaxed is enough, as the caller must already hold a reference that keeps the sound alive.
	fRefCount.fetch_add(1, std::memory_order_relaxed);
	return this;
}

bool
BSound::ReleaseRef()
{
	// fetch_sub returns the count before the decrement, so 1 means this was the last. The
	// acquire-release order makes other threads' use of the sound finish before the delete.
	if (fRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
		return false;
	delete this;
	return true;
}
