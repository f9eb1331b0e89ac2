// The application's colour-mapped icons as the desktop wants them: 32-bit
// ARGB pixels (for the window manager) or PNG files (for the desktop's icon
// theme).
#ifndef _APP_ICON_H
#define _APP_ICON_H

#include <AppResources.h>

#include <vector>

// width, height, then the pixels row by row, each 0xAARRGGBB: the layout of
// the _NET_WM_ICON property. Empty for an icon without bits.
std::vector<unsigned long> app_icon_argb(const app_icon& icon);
status_t save_app_icon_png(const app_icon& icon, const char* path);

#endif
