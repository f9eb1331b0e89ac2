// The application's resources: identity, version, launch flags and icons.
//
// A program provides them by defining `app_resources_of_program` (in its
// resources/ folder); the layer reads them before the program runs its
// loop: the launch flags decide whether a second start hands over to the
// first (B_SINGLE_LAUNCH, B_EXCLUSIVE_LAUNCH) or runs beside it
// (B_MULTIPLE_LAUNCH); the icons go to the window manager. A program
// without resources is launched once and has no icons.
#ifndef _APP_RESOURCES_H
#define _APP_RESOURCES_H

#include <SupportDefs.h>

// Launch flags.
enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8,
};

enum version_kind {
	B_APP_VERSION_KIND,
	B_SYSTEM_VERSION_KIND,
};

enum {
	B_DEVELOPMENT_VERSION = 0,
	B_ALPHA_VERSION,
	B_BETA_VERSION,
	B_GAMMA_VERSION,
	B_GOLDEN_MASTER_VERSION,
	B_FINAL_VERSION,
};

struct version_info {
	uint32 major;
	uint32 middle;
	uint32 minor;
	uint32 variety;
	uint32 internal;
	char short_info[64];
	char long_info[256];
};

// An 8-bit colour-mapped icon: one index into system_colors() per pixel,
// rows top to bottom; index B_TRANSPARENT_MAGIC_CMAP8 is transparent.
struct app_icon {
	int32 width;
	int32 height;
	const uint8* bits;
};

const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;

// A vector icon: shapes drawn in order on a square of `size` units, so that
// the icon is sharp at any size. Each shape is one path, filled with a
// colour of the system colour map or, when stroke_width is above 0, stroked
// with it (stroke_width in units).
enum vector_icon_op_code : uint8 {
	B_ICON_MOVE,
	B_ICON_LINE,
	B_ICON_CURVE,  // takes three steps: two control points, then its end
	B_ICON_CLOSE,
};

struct vector_icon_op {
	vector_icon_op_code code;
	float x, y;
};

struct vector_icon_shape {
	uint8 color;
	float stroke_width;
	int32 op_count;
	const vector_icon_op* ops;
};

struct vector_icon {
	float size;
	int32 shape_count;
	const vector_icon_shape* shapes;
};

struct app_resources {
	const char* signature;     // "BEOS:APP_SIG"
	const char* type;          // "BEOS:TYPE"
	version_info app_version;  // "BEOS:APP_VERSION"
	version_info system_version;
	uint32 flags;                   // "BEOS:APP_FLAGS"
	app_icon large_icon;            // "BEOS:L:STD_ICON", 32 by 32
	app_icon mini_icon;             // "BEOS:M:STD_ICON", 16 by 16
	vector_icon large_vector_icon;  // "BEOS:ICON": the large icon's design, any size
	vector_icon mini_vector_icon;   // the mini icon's design, for small sizes
	// The large icon as a PNG file where the program was built, or NULL: a
	// program run before it is installed shows it in its notifications,
	// since the desktop's icon theme does not know the program's icon yet.
	const char* built_icon_file;
};

// Defined by the program, if it has resources.
extern const app_resources app_resources_of_program __attribute__((weak));

// The program's resources, or NULL.
inline const app_resources*
be_app_resources()
{
	return &app_resources_of_program != nullptr ? &app_resources_of_program : nullptr;
}

// The 256-colour map that colour-mapped icons index: a 6x6x6 colour cube
// (indices 0-215, red slowest), 39 greys from black to white (216-254) and
// the transparent index 255.
struct color_map_entry {
	uint8 red, green, blue;
};
inline const color_map_entry*
system_colors()
{
	static const struct Map {
		color_map_entry entries[256];
		Map() : entries()
		{
			for (int i = 0; i < 216; i++) {
				entries[i] = {uint8(i / 36 * 51), uint8(i / 6 % 6 * 51), uint8(i % 6 * 51)};
			}
			for (int i = 0; i < 39; i++) {
				uint8 level = uint8(i * 255 / 38);
				entries[216 + i] = {level, level, level};
			}
			entries[255] = {255, 255, 255};
		}
	} map;
	return map.entries;
}

#endif
