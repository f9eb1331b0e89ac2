// The seam between the Interface Kit and the screen.
//
// A BWindow draws into the backing store of its DisplayWindow, a cairo image
// surface the size of the window, and hands finished areas to Present. Input
// arrives as DisplayEvents, which the window's thread reads with NextEvent
// whenever EventDescriptor() is readable. DisplayBackend::Default() picks the
// backend once per process: X11 when a display can be opened, otherwise the
// headless one, which keeps windows off screen for tests. Only x11/ includes
// Xlib; nothing above this header knows which backend runs.
#ifndef _DISPLAY_BACKEND_H
#define _DISPLAY_BACKEND_H

#include <DisplayScale.h>
#include <DisplayWindow.h>

#include <atomic>

class DisplayBackend {
public:
	// The process's backend, chosen on first use; says which on stderr once.
	static DisplayBackend* Default();

	virtual ~DisplayBackend() = default;
	virtual const char* Name() const = 0;
	virtual DisplayWindow* CreateWindow(const DisplayWindowOptions& options) = 0;
	// In units: the screen's device pixels divided by the scale.
	virtual BRect ScreenFrame() const = 0;
	// In units: the part of the screen that the window manager keeps free
	// of its panels (_NET_WORKAREA), else the whole screen. Asked anew each
	// time: panels come and go.
	virtual BRect WorkArea() const { return ScreenFrame(); }
	// The desktop's scale, read once when the backend starts; new windows
	// take it.
	virtual DisplayScale Scale() const = 0;
	// Two clicks closer than this count as a double click.
	virtual bigtime_t DoubleClickSpeed() const { return 500000; }
	// Whether anyone can answer a window: false for the headless backend
	// (tests that answer its windows themselves say so to it).
	virtual bool Attended() const { return true; }

	// The display has gone (a window met the loss): from now on nobody
	// sees or answers a window. True only for the first caller.
	bool NoteLost() { return !fLost.exchange(true); }
	bool Lost() const { return fLost; }

private:
	std::atomic<bool> fLost{false};
};

#endif
