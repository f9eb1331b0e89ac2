// DisplayWindow: one window on the display, with its backing store and its
// input. See DisplayBackend.h for how the Interface Kit uses it.
//
// Everything here is in units, as the program sees its windows, except
// where it says device pixels: the backing store has Scale() device pixels
// per unit (cairo's device scale, so whatever draws on it draws in units
// at the full resolution), and each backend converts sizes, positions and
// input between units and the device pixels of its screen.
#ifndef _DISPLAY_WINDOW_H
#define _DISPLAY_WINDOW_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

class DisplayWindow;

struct DisplayEvent {
	enum Type {
		kNone,
		kMouseDown,
		kMouseUp,
		kMouseMoved,
		kPointerLeft,
		kWheel,  // wheelDelta: steps, down positive
		kKeyDown,
		kKeyUp,
		kExposed,         // rect: the area to show again
		kResized,         // rect: the new frame on the screen
		kMoved,           // rect: the new frame on the screen
		kCloseRequested,  // the close box
		kActivated,
		kDeactivated,
		kSync,            // syncId: see DisplayWindow::WaitSync
		kConnectionLost,  // the display is gone: no more events, nothing shown
	};

	Type type = kNone;
	BPoint where;        // pointer events, in window coordinates
	uint32 buttons = 0;  // kDisplayPrimaryButton ... (DisplayInput.h)
	int32 clicks = 1;
	std::string bytes;     // key events: the character, UTF-8
	int32 key = 0;         // key events: the keyboard's key code (kDisplayF1Key ...
						   // for the function keys, DisplayInput.h)
	uint32 modifiers = 0;  // kDisplayShiftKey ... (DisplayInput.h)
	BRect rect;
	uint64 syncId = 0;
	bigtime_t when = 0;
	float wheelDelta = 0;
};

struct DisplayWindowOptions {
	BRect frame;  // screen coordinates, edges inclusive
	std::string title;
	bool popup = false;    // no frame from the window manager; takes all pointer
						   // and key input while shown
	bool tooltip = false;  // no frame, above the others, takes no input and no focus
	bool resizable = true;
	// The program's icons in the layout of _NET_WM_ICON (for each icon its
	// width, height, then its 0xAARRGGBB pixels row by row) and its name as
	// the window's class; both are empty for a program without them.
	std::vector<unsigned long> icons;
	std::string className;
	// A dialog's owner: the window manager keeps the dialog above it and
	// treats them as one (WM_TRANSIENT_FOR). NULL for none.
	const DisplayWindow* transientFor = nullptr;
};

class DisplayWindow {
public:
	DisplayWindow(int width, int height, double scale);
	virtual ~DisplayWindow();
	DisplayWindow(const DisplayWindow&) = delete;
	DisplayWindow& operator=(const DisplayWindow&) = delete;

	// The backing store; replaced by a new one of the new size on a resize.
	cairo_surface_t* Surface() const { return fSurface; }
	int Width() const { return fWidth; }
	int Height() const { return fHeight; }
	double Scale() const { return fScale; }
	// The backing store's size in device pixels.
	int DeviceWidth() const { return DevicePixels(fWidth); }
	int DeviceHeight() const { return DevicePixels(fHeight); }
	// A length in units as device pixels, rounded up.
	int DevicePixels(double units) const;
	// A rectangle in units (edges inclusive) as the device pixels it touches.
	BRect DeviceRect(BRect units) const;
	// A point in device pixels as units, and the units a device rectangle touches.
	BPoint UnitPoint(double x, double y) const { return BPoint(x / fScale, y / fScale); }
	BRect UnitRect(BRect device) const;

	virtual void Show() = 0;
	virtual void Hide() = 0;
	virtual void SetTitle(const char* title) = 0;
	virtual void MoveTo(BPoint screenWhere) = 0;
	// Resizes the window and the backing store (units, not BRect widths).
	virtual void ResizeTo(int width, int height) = 0;
	// Units, not BRect widths; a maximum of 0 or less means unlimited.
	virtual void SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) = 0;
	virtual BPoint ScreenOrigin() const = 0;
	virtual void Activate() = 0;
	// Brings the window to the front for a new start of the program, with
	// that start's launcher id (DESKTOP_STARTUP_ID, or NULL).
	virtual void ActivateForStartup(const char* startupId);

	// Copies that part of the backing store (window coordinates) to the screen.
	virtual void Present(BRect area) = 0;

	// Readable when NextEvent may have something; -1 when there is nothing to wait on.
	virtual int EventDescriptor() const = 0;
	// Takes the next event without blocking.
	virtual bool NextEvent(DisplayEvent* event) = 0;

	// The desktop's clipboard (the CLIPBOARD selection under X11), plain text.
	virtual void SetClipboardText(const std::string& text) = 0;
	// False when no text came within the timeout.
	virtual bool GetClipboardText(std::string* text, bigtime_t timeout) = 0;

	// For tests and screenshots: the backing store as a PNG file, and one
	// pixel of it, in device pixels.
	status_t SaveImage(const char* pngPath) const;
	rgb_color PixelAt(int x, int y) const;

	// A kSync event is answered once every event before it was handled and the
	// window has drawn (BWindow calls SyncReached).
	void SyncReached(uint64 id);
	bool WaitSync(uint64 id, bigtime_t timeout);

protected:
	void ReplaceSurface(int width, int height);

private:
	cairo_surface_t* fSurface = nullptr;
	const double fScale;
	int fWidth = 0;
	int fHeight = 0;
	std::mutex fSyncLock;
	std::condition_variable fSyncReached;
	uint64 fSyncDone = 0;
};

#endif
