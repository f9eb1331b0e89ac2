// Colours and drawing constants.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct rgb_color {
	// Brace initialisers fill the fields in this order, so it must not change.
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& o) const
	{
		// Alpha counts as well, so {77, 77, 77, 255} is not equal to B_TRANSPARENT_COLOR.
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

const rgb_color B_TRANSPARENT_COLOR = {77, 77, 77, 0};

enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ALPHA,
};

enum color_space {
	B_NO_COLOR_SPACE = 0,
	B_RGB32 = 0x0008,
	// B_RGB32 with the bit 0x2000 added.
	B_RGBA32 = 0x2008,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
};

#endif
