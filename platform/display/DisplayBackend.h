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

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

struct DisplayEvent {
	enum Type {
		kNone,
		kMouseDown,
		kMouseUp,
		kMouseMoved,
		kPointerLeft,
		kKeyDown,
		kKeyUp,
		kExposed,        // rect: the area to show again
		kResized,        // rect: the new frame on the screen
		kMoved,          // rect: the new frame on the screen
		kCloseRequested, // the close box
		kActivated,
		kDeactivated,
		kSync,           // syncId: see DisplayWindow::WaitSync
	};

	Type type = kNone;
	BPoint where;           // pointer events, in window coordinates
	uint32 buttons = 0;     // B_PRIMARY_MOUSE_BUTTON ...
	int32 clicks = 1;
	std::string bytes;      // key events: the character, UTF-8
	int32 key = 0;          // key events: the keyboard's key code
	uint32 modifiers = 0;   // B_SHIFT_KEY, B_COMMAND_KEY ...
	BRect rect;
	uint64 syncId = 0;
	bigtime_t when = 0;
};

struct DisplayWindowSpec {
	BRect frame;            // screen coordinates, edges inclusive
	std::string title;
	bool popup = false;     // no frame from the window manager, grabs the pointer
	bool resizable = true;
};

class DisplayWindow {
public:
	DisplayWindow(int width, int height);
	virtual ~DisplayWindow();
	DisplayWindow(const DisplayWindow&) = delete;
	DisplayWindow& operator=(const DisplayWindow&) = delete;

	// The backing store; replaced by a new one of the new size on a resize.
	cairo_surface_t* Surface() const { return fSurface; }
	int Width() const { return fWidth; }
	int Height() const { return fHeight; }

	virtual void Show() = 0;
	virtual void Hide() = 0;
	virtual void SetTitle(const char* title) = 0;
	virtual void MoveTo(BPoint screenWhere) = 0;
	// Resizes the window and the backing store (pixels, not BRect widths).
	virtual void ResizeTo(int width, int height) = 0;
	// In pixels; a maximum of 0 or less means unlimited.
	virtual void SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) = 0;
	virtual BPoint ScreenOrigin() const = 0;
	virtual void Activate() = 0;

	// Copies that part of the backing store (window coordinates) to the screen.
	virtual void Present(BRect area) = 0;

	// Readable when NextEvent may have something; -1 when there is nothing to wait on.
	virtual int EventDescriptor() const = 0;
	// Takes the next event without blocking.
	virtual bool NextEvent(DisplayEvent* event) = 0;

	// Pop-ups take all pointer input while they are open.
	virtual bool GrabPointer() = 0;
	virtual void UngrabPointer() = 0;

	// The desktop's clipboard (the CLIPBOARD selection under X11), plain text.
	virtual void SetClipboardText(const std::string& text) = 0;
	// False when no text came within the timeout.
	virtual bool GetClipboardText(std::string* text, bigtime_t timeout) = 0;

	// For tests and screenshots: the backing store as a PNG file, one pixel.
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
	int fWidth = 0;
	int fHeight = 0;
	std::mutex fSyncLock;
	std::condition_variable fSyncReached;
	uint64 fSyncDone = 0;
};

class DisplayBackend {
public:
	// The process's backend, chosen on first use; says which on stderr once.
	static DisplayBackend* Default();

	virtual ~DisplayBackend() = default;
	virtual const char* Name() const = 0;
	virtual DisplayWindow* CreateWindow(const DisplayWindowSpec& spec) = 0;
	virtual BRect ScreenFrame() const = 0;
	// Two clicks closer than this count as a double click.
	virtual bigtime_t DoubleClickSpeed() const { return 500000; }
};

#endif
