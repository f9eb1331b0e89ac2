// The program's icons as the desktop wants them: 32-bit ARGB pixels (for the
// window manager), PNG files (for the desktop's icon theme) and an SVG file
// (the theme's scalable icon). They are drawn from the vector designs of the
// program's resources at any size, so they stay sharp; a program with only
// colour-mapped icons has those at their own sizes.
#ifndef _APP_ICON_H
#define _APP_ICON_H

#include <AppResources.h>

#include <vector>

// Below this many pixels the mini design is drawn: the large one's details
// would blur into each other.
const int kAppIconLargeDesignFrom = 28;

// For each size that can be drawn: width, height, then the pixels row by
// row, each 0xAARRGGBB (not premultiplied): the layout of _NET_WM_ICON.
std::vector<unsigned long> app_icons_argb(const app_resources& resources,
	const std::vector<int>& sizes);
status_t save_app_icon_png(const app_resources& resources, int pixels, const char* path);
status_t save_app_icon_svg(const app_resources& resources, int pixels, const char* path);

#endif
