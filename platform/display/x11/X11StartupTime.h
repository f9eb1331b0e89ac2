// The time of a launch from its startup id (DESKTOP_STARTUP_ID): the
// launcher ends the id with "_TIME" and the X server time of the user's
// action, e.g. "xfce4-panel-1234-host-pelk-0_TIME8812042". Pure: text in,
// time out.
#ifndef _X11_STARTUP_TIME_H
#define _X11_STARTUP_TIME_H

#include <string_view>

// False when the id carries no time (no "_TIME", no digits after it, a
// value of 0 or beyond 32 bits).
bool x11_startup_time(std::string_view startupId, unsigned long* time);

#endif
