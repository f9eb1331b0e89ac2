// Media types shared by the sound classes.
#ifndef _MEDIA_DEFS_H
#define _MEDIA_DEFS_H

#include <SupportDefs.h>

#include <cstddef>

enum {
	B_MEDIA_LITTLE_ENDIAN = 1,
	B_MEDIA_BIG_ENDIAN = 2,
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	B_MEDIA_HOST_ENDIAN = B_MEDIA_BIG_ENDIAN,
#else
	B_MEDIA_HOST_ENDIAN = B_MEDIA_LITTLE_ENDIAN,
#endif
};

// Interleaved samples of channel_count channels at frame_rate frames a
// second; format says how one sample is stored.
struct media_raw_audio_format {
	enum {
		B_AUDIO_FLOAT = 0x24,  // 32-bit float, -1.0 to 1.0
		B_AUDIO_INT = 0x4,     // 32-bit signed
		B_AUDIO_SHORT = 0x2,   // 16-bit signed
		B_AUDIO_UCHAR = 0x11,  // 8-bit unsigned, silence 128
		B_AUDIO_CHAR = 0x1,    // 8-bit signed
		B_AUDIO_SIZE_MASK = 0xf,
	};

	float frame_rate;
	uint32 channel_count;
	uint32 format;
	uint32 byte_order;
	size_t buffer_size;

	static const media_raw_audio_format wildcard;
};

#endif
