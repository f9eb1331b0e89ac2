// The two icons of Pelk: a mailbox with its flag up and a letter in it.
#ifndef PELK_ICONS_H
#define PELK_ICONS_H

#include <AppResources.h>
#include <SupportDefs.h>

#include <array>

// One index of the system colour map per pixel, rows top to bottom.
extern const std::array<uint8, 32 * 32> kPelkLargeIcon;
extern const std::array<uint8, 16 * 16> kPelkMiniIcon;

// The same two designs as vectors, for every other size.
extern const vector_icon kPelkVectorIcon;
extern const vector_icon kPelkMiniVectorIcon;

#endif
