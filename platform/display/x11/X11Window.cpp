/*
 * Shows a cairo backing store in an X window and turns X events into DisplayEvents. The window has
 * its own connection: NextEvent drains it, Translate handles mapping and selection traffic itself
 * and passes on what the program must see. Drawing goes the other way, from the backing store
 * through an XImage that shares its pixels, to the server in Present. Hence each new surface needs
 * a new image. When the connection is lost, a callback sets fLost; most calls then skip Xlib, and
 * NextEvent reports the loss once.
 */
#include <x11/X11Window.h>

#include <x11/X11Backend.h>
#include <x11/X11StartupTime.h>

#include <DisplayInput.h>
#include <OS.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

X11Window::X11Window(const DisplayWindowOptions& options, Display* display, X11Backend* backend)
	: DisplayWindow(options.frame.IntegerWidth() + 1, options.frame.IntegerHeight() + 1,
		backend->Scale().scale),
	  fDisplay(display),
	  fBackend(backend),
	  fPopup(options.popup),
	  fTooltip(options.tooltip)
{
	XSetWindowAttributes attributes = {};
	// Pop-ups and tooltips bypass the window manager, which would otherwise frame and place them.
	attributes.override_redirect = options.popup || options.tooltip;
	attributes.save_under = options.popup || options.tooltip;
	attributes.background_pixel = 0xd8d8d8;
	attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask
		| ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | StructureNotifyMask
		| FocusChangeMask;
	BRect device = DeviceRect(options.frame);
	fWindow = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), (int)device.left,
		(int)device.top, DeviceWidth(), DeviceHeight(), 0, CopyFromParent, InputOutput,
		CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWEventMask, &attributes);
	fGC = XCreateGC(fDisplay, fWindow, 0, nullptr);
	// Xlib's default exit handler ends the process; this one only marks the window as lost.
	XSetIOErrorExitHandler(fDisplay, ConnectionLost, this);

	fDeleteWindow = XInternAtom(fDisplay, "WM_DELETE_WINDOW", False);
	fClipboard = XInternAtom(fDisplay, "CLIPBOARD", False);
	fUtf8 = XInternAtom(fDisplay, "UTF8_STRING", False);
	fTargets = XInternAtom(fDisplay, "TARGETS", False);
	fProperty = XInternAtom(fDisplay, "PELK_SELECTION", False);
	// With this protocol announced, the close box sends a ClientMessage, which Translate turns
	// into kCloseRequested. Without it a window manager may simply cut the connection.
	XSetWMProtocols(fDisplay, fWindow, &fDeleteWindow, 1);

	XSizeHints* hints = XAllocSizeHints();
	// The position and size are marked as the user's own, which window managers respect more
	// readily than a program's wish.
	hints->flags = USPosition | USSize;
	hints->x = (int)device.left;
	hints->y = (int)device.top;
	hints->width = DeviceWidth();
	hints->height = DeviceHeight();
	XSetWMNormalHints(fDisplay, fWindow, hints);
	XFree(hints);
	SetTitle(options.title.c_str());
	if (!options.popup && !options.tooltip)
		SetIdentity(options);
	SetOwner(options.transientFor);

	MakeImage();
	XFlush(fDisplay);
}

// The program's icons and class, so that the window manager and the
// desktop's task list show its own.
void
X11Window::SetIdentity(const DisplayWindowOptions& options)
{
	if (!options.icons.empty()) {
		// Xlib takes 32-bit property data as an array of longs, even where a long has 64 bits;
		// that is why the icons are unsigned longs.
		XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_ICON", False),
			XA_CARDINAL, 32, PropModeReplace, (const unsigned char*)options.icons.data(),
			(int)options.icons.size());
	}
	std::string name = options.className;
	if (name.empty())
		return;
	XClassHint* hint = XAllocClassHint();
	// The class hint only points at these two strings, so they must live until XSetClassHint has
	// sent them. XFree then releases the structure alone.
	std::string instance = name;
	for (char& c : instance)
		c = (char)tolower((unsigned char)c);
	hint->res_name = instance.data();
	hint->res_class = name.data();
	XSetClassHint(fDisplay, fWindow, hint);
	XFree(hint);
}

// The owner is a window of this process on the same server, each with a
// connection of its own: the id names it on any of them.
void
X11Window::SetOwner(const DisplayWindow* owner)
{
	// The cast gives NULL for no owner and also for a window that is off screen, which has no X id
	// to name.
	const X11Window* x11Owner = dynamic_cast<const X11Window*>(owner);
	if (x11Owner != nullptr)
		XSetTransientForHint(fDisplay, fWindow, x11Owner->fWindow);
}

// After a loss Xlib's state cannot be trusted: a call would wait for ever
// on the display's lock. The connection is left as it is, kept where the
// process still sees it, and ends with the process.
struct LostConnection {
	Display* display;
	GC gc;
	XIM im;
	XIC ic;
};
// Never destroyed: it outlives every window.
static std::vector<LostConnection>* sLostConnections = new std::vector<LostConnection>;
static std::mutex sLostConnectionsLock;

X11Window::~X11Window()
{
	// Does nothing unless this window is the recorded owner, so text that another window of the
	// process offers stays available.
	fBackend->DropClipboard(fWindow);
	if (fImage != nullptr) {
		fImage->data = nullptr;  // the pixels belong to the backing store
		XDestroyImage(fImage);
	}
	if (fLost) {
		std::lock_guard<std::mutex> lock(sLostConnectionsLock);
		sLostConnections->push_back({fDisplay, fGC, fIM, fIC});
		return;
	}
	// The input context goes before its input method, and everything made on the connection goes
	// before the connection.
	if (fIC != nullptr)
		XDestroyIC(fIC);
	if (fIM != nullptr)
		XCloseIM(fIM);
	XFreeGC(fDisplay, fGC);
	XDestroyWindow(fDisplay, fWindow);
	XCloseDisplay(fDisplay);
}

// The input method reads the locale's whole compose table (half a
// megabyte of memory for UTF-8 locales): it is opened at the window's first
// key, which it then filters as every key after it.
void
X11Window::OpenInputMethod()
{
	// Set even if opening fails, so a missing input method is not tried again at each key. Keys
	// then get their text from KeySymText.
	fInputMethodTried = true;
	fIM = XOpenIM(fDisplay, nullptr, nullptr, nullptr);
	if (fIM != nullptr) {
		fIC = XCreateIC(fIM, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
			fWindow, XNFocusWindow, fWindow, nullptr);
	}
}

// Wraps the current backing store in an XImage without copying it. It must run after each
// ReplaceSurface and before the next Present, as the old image points at the old surface's pixels.
void
X11Window::MakeImage()
{
	if (fImage != nullptr) {
		// XDestroyImage would free the pixels too, and they are the cairo surface's.
		fImage->data = nullptr;
		XDestroyImage(fImage);
	}
	cairo_surface_t* surface = Surface();
	int screen = DefaultScreen(fDisplay);
	fImage = XCreateImage(fDisplay, DefaultVisual(fDisplay, screen), DefaultDepth(fDisplay, screen),
		ZPixmap, 0, reinterpret_cast<char*>(cairo_image_surface_get_data(surface)), DeviceWidth(),
		DeviceHeight(), 32, cairo_image_surface_get_stride(surface));
}

void
X11Window::Show()
{
	if (fLost)
		return;
	XMapRaised(fDisplay, fWindow);
	XFlush(fDisplay);
}

void
X11Window::Hide()
{
	// Cleared at once rather than on UnmapNotify, so that an Activate in between does not try to
	// focus a window that is going away.
	fMapped = false;
	if (fLost)
		return;
	// Gives back what Grab took, so the other windows get pointer and keys again.
	if (fPopup) {
		XUngrabPointer(fDisplay, CurrentTime);
		XUngrabKeyboard(fDisplay, CurrentTime);
	}
	XUnmapWindow(fDisplay, fWindow);
	XFlush(fDisplay);
}

void
X11Window::SetTitle(const char* title)
{
	if (fLost)
		return;
	XStoreName(fDisplay, fWindow, title);
	// XStoreName sets the older WM_NAME; _NET_WM_NAME carries the same title declared as UTF-8, so
	// letters outside Latin-1 show properly.
	XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_NAME", False), fUtf8, 8,
		PropModeReplace, reinterpret_cast<const unsigned char*>(title), (int)strlen(title));
	XFlush(fDisplay);
}

void
X11Window::MoveTo(BPoint screenWhere)
{
	if (fLost)
		return;
	// A rectangle whose corners coincide stands for the point; its left and top are the device
	// pixel to move to.
	BRect device = DeviceRect(BRect(screenWhere, screenWhere));
	XMoveWindow(fDisplay, fWindow, (int)device.left, (int)device.top);
	XFlush(fDisplay);
}

void
X11Window::ResizeTo(int width, int height)
{
	// Done even after a loss, so the program can go on drawing at the size it asked for. The image
	// is left alone then, as Present no longer reads it.
	ReplaceSurface(width, height);
	if (fLost)
		return;
	MakeImage();
	XResizeWindow(fDisplay, fWindow, DeviceWidth(), DeviceHeight());
	XFlush(fDisplay);
}

void
X11Window::SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
	if (fLost)
		return;
	XSizeHints* hints = XAllocSizeHints();
	long supplied;
	// Starts from the hints already set, as writing new ones replaces them all and would drop the
	// constructor's position and size.
	XGetWMNormalHints(fDisplay, fWindow, hints, &supplied);
	hints->flags |= PMinSize;
	hints->min_width = DevicePixels(minWidth);
	hints->min_height = DevicePixels(minHeight);
	if (maxWidth > 0 && maxHeight > 0) {
		hints->flags |= PMaxSize;
		hints->max_width = DevicePixels(maxWidth);
		hints->max_height = DevicePixels(maxHeight);
	} else {
		hints->flags &= ~PMaxSize;
	}
	XSetWMNormalHints(fDisplay, fWindow, hints);
	XFree(hints);
	XFlush(fDisplay);
}

BPoint
X11Window::ScreenOrigin() const
{
	int x = 0, y = 0;
	Window child;
	if (fLost)
		return BPoint(x, y);
	// Asks the server, because a window manager usually puts the window inside a frame, and its
	// own position is then relative to that frame. The call waits for the answer. After a loss the
	// origin is given as 0, 0.
	XTranslateCoordinates(fDisplay, fWindow, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
	return UnitPoint(x, y);
}

void
X11Window::Activate()
{
	if (fLost)
		return;
	XRaiseWindow(fDisplay, fWindow);
	// X refuses the focus to a window that is not viewable with a BadMatch error, so an unmapped
	// window is only raised; MapNotify gives it the focus later.
	if (fMapped)
		XSetInputFocus(fDisplay, fWindow, RevertToParent, CurrentTime);
	XFlush(fDisplay);
}

// A window manager that follows the desktop's conventions asks for
// activation through _NET_ACTIVE_WINDOW: it weighs the launch's time
// against the user's last action before it hands over the focus. Without
// one, the window raises and focuses itself.
void
X11Window::ActivateForStartup(const char* startupId)
{
	unsigned long time = 0;
	// Without a usable time in the id, the server's present time stands for the user's action. An
	// id that ends in "_TIME8812042" gives 8812042.
	if (startupId == nullptr || !x11_startup_time(startupId, &time))
		time = ServerTime();
	Window root = DefaultRootWindow(fDisplay);
	if (WindowManagerRuns()) {
		XEvent request = {};
		request.xclient.type = ClientMessage;
		request.xclient.window = fWindow;
		request.xclient.message_type = XInternAtom(fDisplay, "_NET_ACTIVE_WINDOW", False);
		request.xclient.format = 32;
		request.xclient.data.l[0] = 1;  // from an application
		request.xclient.data.l[1] = (long)time;
		// The message goes to the root with these two masks because the window manager listens
		// there; it then decides whether to activate the window.
		XSendEvent(fDisplay, root, False, SubstructureRedirectMask | SubstructureNotifyMask,
			&request);
	} else {
		XMapRaised(fDisplay, fWindow);
		if (fMapped)
			XSetInputFocus(fDisplay, fWindow, RevertToParent, time);
	}
	XFlush(fDisplay);
}

// The program placed the window's inside in the work area; the window
// manager's frame (_NET_FRAME_EXTENTS: left, right, top, bottom) puts the
// whole lower or further right. The frame is moved back in, as far as
// needed; a move places the frame's top left corner (north-west gravity).
void
X11Window::KeepFrameInside()
{
	// Runs from MapNotify, when the manager may have added its frame. Without the extents property
	// data is NULL and the window stays where it is.
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_FRAME_EXTENTS", False), 0,
			4, False, XA_CARDINAL, &type, &format, &count, &after, &data)
			!= Success
		|| data == nullptr)
		return;
	long extents[4] = {0, 0, 0, 0};
	if (type == XA_CARDINAL && format == 32 && count == 4)
		std::copy_n(reinterpret_cast<const long*>(data), 4, extents);
	XFree(data);
	int x = 0, y = 0;
	Window child;
	XTranslateCoordinates(fDisplay, fWindow, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
	// Device pixels, edges inclusive. Take a 400 by 300 window at 10, 480 with extents 4, 4, 24,
	// 4: the frame is 6, 456 to 413, 783.
	BRect frame(x - extents[0], y - extents[2], x + DeviceWidth() - 1 + extents[1],
		y + DeviceHeight() - 1 + extents[3]);
	BRect area = DeviceRect(fBackend->WorkArea());
	// The minimum pulls the frame in from the right or bottom, the maximum from the left or top.
	// In a work area of 0, 0 to 1023, 767 the frame above keeps left 6, and its top becomes 767 -
	// 327 = 440. A frame larger than the area is aligned to its top left, which keeps the title
	// bar in reach.
	float left = std::max(area.left, std::min(frame.left, area.right - frame.Width()));
	float top = std::max(area.top, std::min(frame.top, area.bottom - frame.Height()));
	if (left != frame.left || top != frame.top)
		XMoveWindow(fDisplay, fWindow, (int)left, (int)top);
}

// The window manager's check window names itself, and the root names it.
bool
X11Window::WindowManagerRuns() const
{
	Atom check = XInternAtom(fDisplay, "_NET_SUPPORTING_WM_CHECK", False);
	auto checkWindow = [&](Window on) {
		Atom type;
		int format;
		unsigned long count, after;
		unsigned char* data = nullptr;
		Window found = None;
		if (XGetWindowProperty(fDisplay, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
				&after, &data)
				== Success
			&& data != nullptr) {
			if (type == XA_WINDOW && format == 32 && count == 1)
				found = *reinterpret_cast<Window*>(data);
			XFree(data);
		}
		return found;
	};
	Window manager = checkWindow(DefaultRootWindow(fDisplay));
	// The second look guards against a property left on the root by a manager that has ended: its
	// check window is gone or no longer names itself.
	return manager != None && checkWindow(manager) == manager;
}

// The X server's time now: the time of a property change on a window of
// our own (CurrentTime if the answer does not come within a second).
unsigned long
X11Window::ServerTime()
{
	XSetWindowAttributes attributes = {};
	attributes.event_mask = PropertyChangeMask;
	// A separate window that selects property changes only, so the answer cannot be confused with
	// events of the real window. It is never mapped.
	Window probe = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), -1, -1, 1, 1, 0, 0,
		InputOnly, CopyFromParent, CWEventMask, &attributes);
	// Appending nothing leaves the property's content as it was, yet the server still sends a
	// PropertyNotify with its time.
	XChangeProperty(fDisplay, probe, fProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
	XFlush(fDisplay);
	unsigned long time = CurrentTime;
	bigtime_t deadline = system_time() + 1000000;
	for (;;) {
		XEvent event;
		if (XCheckTypedWindowEvent(fDisplay, probe, PropertyNotify, &event)) {
			time = event.xproperty.time;
			break;
		}
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			break;
		pollfd descriptor = {ConnectionNumber(fDisplay), POLLIN, 0};
		// Microseconds become milliseconds, plus one: with 500 left, a plain division gives 0 and
		// the loop would spin until the deadline.
		poll(&descriptor, 1, (int)(left / 1000) + 1);
	}
	XDestroyWindow(fDisplay, probe);
	return time;
}

void
X11Window::Present(BRect area)
{
	// Clipped to the backing store, so XPutImage does not read past the image; an area wholly
	// outside becomes invalid and is dropped.
	area = DeviceRect(area) & BRect(0, 0, DeviceWidth() - 1, DeviceHeight() - 1);
	if (!area.IsValid() || fImage == nullptr || fLost)
		return;
	// Cairo may hold back drawing; the flush brings it into the pixels that fImage shares.
	cairo_surface_flush(Surface());
	int x = (int)area.left, y = (int)area.top;
	XPutImage(fDisplay, fWindow, fGC, fImage, x, y, x, y, (int)area.right - x + 1,
		(int)area.bottom - y + 1);
	XFlush(fDisplay);
}

int
X11Window::EventDescriptor() const
{
	return fLost ? -1 : ConnectionNumber(fDisplay);
}

// Called by Xlib, in whichever call met the loss; it returns into Xlib,
// which marks the connection dead.
void
X11Window::ConnectionLost(Display*, void* window)
{
	static_cast<X11Window*>(window)->fLost = true;
}

bool
X11Window::NextEvent(DisplayEvent* event)
{
	if (fLost) {
		*event = DisplayEvent();
		event->type = DisplayEvent::kConnectionLost;
		// The exchange returns the old value, so the first call gives true with kConnectionLost
		// and later calls give false. A loop that reads until false therefore ends.
		return !std::exchange(fLostReported, true);
	}
	// XPending also counts events already in Xlib's queue, such as those that GetClipboardText and
	// ServerTime read past.
	while (XPending(fDisplay) > 0) {
		XEvent xevent;
		XNextEvent(fDisplay, &xevent);
		if (xevent.type == KeyPress && !fInputMethodTried)
			OpenInputMethod();
		// The input method took the event, for instance a dead key that waits for its letter; the
		// composed text comes with a later key press.
		if (XFilterEvent(&xevent, None))
			continue;
		*event = DisplayEvent();
		event->when = system_time();
		// False means the event was dealt with here or is of no interest; the loop then goes on to
		// the next one.
		if (Translate(xevent, event))
			return true;
	}
	return false;
}

static uint32
Modifiers(unsigned int state)
{
	// X gives the state as it was just before the event, so the press of Shift itself does not yet
	// show kDisplayShiftKey.
	uint32 modifiers = 0;
	if (state & ShiftMask)
		modifiers |= kDisplayShiftKey;
	if (state & ControlMask)
		modifiers |= kDisplayCommandKey;
	if (state & Mod1Mask)
		modifiers |= kDisplayOptionKey;
	if (state & LockMask)
		modifiers |= kDisplayCapsLock;
	return modifiers;
}

static uint32
Buttons(unsigned int state)
{
	// X numbers the middle button 2 and the right one 3, so these two masks cross over to the
	// tertiary and secondary bits.
	uint32 buttons = 0;
	if (state & Button1Mask)
		buttons |= kDisplayPrimaryButton;
	if (state & Button3Mask)
		buttons |= kDisplaySecondaryButton;
	if (state & Button2Mask)
		buttons |= kDisplayTertiaryButton;
	return buttons;
}

static uint32
ButtonBit(unsigned int button)
{
	switch (button) {
		case Button1: return kDisplayPrimaryButton;
		case Button2: return kDisplayTertiaryButton;
		case Button3: return kDisplaySecondaryButton;
		default: return 0;  // the wheel
	}
}

bool
X11Window::Translate(XEvent& xevent, DisplayEvent* event)
{
	switch (xevent.type) {
		case KeyPress:
		case KeyRelease: return TranslateKey(xevent.xkey, event);
		case ButtonPress:
		case ButtonRelease: {
			uint32 bit = ButtonBit(xevent.xbutton.button);
			// X reports a wheel step as a press and release of button 4 (up) or 5 (down). The
			// press makes the event; the release has no button bit and is dropped below.
			bool wheel = xevent.xbutton.button == Button4 || xevent.xbutton.button == Button5;
			if (wheel && xevent.type == ButtonPress) {
				event->type = DisplayEvent::kWheel;
				event->wheelDelta = xevent.xbutton.button == Button4 ? -1 : 1;
				event->where = UnitPoint(xevent.xbutton.x, xevent.xbutton.y);
				return true;
			}
			if (bit == 0)
				return false;
			uint32 held = Buttons(xevent.xbutton.state);
			bool down = xevent.type == ButtonPress;
			event->type = down ? DisplayEvent::kMouseDown : DisplayEvent::kMouseUp;
			// The state is from before the event, so the button itself is added or taken out. With
			// the secondary held, pressing the primary gives 0x02 | 0x01 = 0x03, and releasing it
			// 0x03 & ~0x01 = 0x02.
			event->buttons = down ? held | bit : held & ~bit;
			event->where = UnitPoint(xevent.xbutton.x, xevent.xbutton.y);
			event->modifiers = Modifiers(xevent.xbutton.state);
			return true;
		}
		case MotionNotify:
			event->type = DisplayEvent::kMouseMoved;
			event->buttons = Buttons(xevent.xmotion.state);
			event->where = UnitPoint(xevent.xmotion.x, xevent.xmotion.y);
			event->modifiers = Modifiers(xevent.xmotion.state);
			return true;
		case LeaveNotify:
			event->type = DisplayEvent::kPointerLeft;
			// A grab starting or ending also sends LeaveNotify, with another mode, though the
			// pointer has not moved out.
			return xevent.xcrossing.mode == NotifyNormal;
		case Expose:
			event->type = DisplayEvent::kExposed;
			event->rect = UnitRect(BRect(xevent.xexpose.x, xevent.xexpose.y,
				xevent.xexpose.x + xevent.xexpose.width - 1,
				xevent.xexpose.y + xevent.xexpose.height - 1));
			return true;
		case ConfigureNotify: TranslateConfigure(xevent.xconfigure, event); return true;
		case MapNotify:
			fMapped = true;
			// The grab and the focus wait for this event because the server grants them only to a
			// viewable window. A tooltip gets neither, so typing stays where it was.
			if (fPopup) {
				Grab();
			} else if (!fTooltip) {
				XSetInputFocus(fDisplay, fWindow, RevertToParent, CurrentTime);
				KeepFrameInside();
			}
			return false;
		case UnmapNotify: fMapped = false; return false;
		case FocusIn:
		case FocusOut:
			// A keyboard grab, such as a pop-up's, sends focus events too. Passing them on would
			// make a window look inactive while its own menu is open.
			if (xevent.xfocus.mode == NotifyGrab || xevent.xfocus.mode == NotifyUngrab)
				return false;
			event->type =
				xevent.type == FocusIn ? DisplayEvent::kActivated : DisplayEvent::kDeactivated;
			return true;
		case ClientMessage:
			if ((Atom)xevent.xclient.data.l[0] != fDeleteWindow)
				return false;
			event->type = DisplayEvent::kCloseRequested;
			return true;
		case SelectionRequest: AnswerSelectionRequest(xevent.xselectionrequest); return false;
		// Another window has taken the selection. If it belongs to this process, SetClipboard has
		// already recorded it as owner, and this call leaves its text alone.
		case SelectionClear: fBackend->DropClipboard(fWindow); return false;
		default: return false;
	}
}

void
X11Window::TranslateConfigure(const XConfigureEvent& configure, DisplayEvent* event)
{
	BPoint origin = ScreenOrigin();
	// Rounds to whole units: at scale 1.5, 601 pixels are 400.67 units and become 401, for which
	// the backing store is 602 pixels wide.
	int width = (int)std::lround(configure.width / Scale());
	int height = (int)std::lround(configure.height / Scale());
	event->rect = BRect(origin.x, origin.y, origin.x + width - 1, origin.y + height - 1);
	// Compared in units, so a change of less than half a unit counts as a move and keeps the
	// surface with what is drawn on it.
	if (width == Width() && height == Height()) {
		event->type = DisplayEvent::kMoved;
		return;
	}
	event->type = DisplayEvent::kResized;
	// The old drawing is gone after this, so the reader of kResized has to draw the window again.
	ReplaceSurface(width, height);
	MakeImage();
}

// The special keys give the control character that stands for them.
static const char*
SpecialKey(KeySym sym)
{
	switch (sym) {
		case XK_BackSpace: return "\x08";
		case XK_Tab:
		case XK_ISO_Left_Tab: return "\x09";
		case XK_Return:
		case XK_KP_Enter: return "\x0a";
		case XK_Escape: return "\x1b";
		case XK_Delete:
		case XK_KP_Delete: return "\x7f";
		case XK_Left:
		case XK_KP_Left: return "\x1c";
		case XK_Right:
		case XK_KP_Right: return "\x1d";
		case XK_Up:
		case XK_KP_Up: return "\x1e";
		case XK_Down:
		case XK_KP_Down: return "\x1f";
		case XK_Home:
		case XK_KP_Home: return "\x01";
		case XK_End:
		case XK_KP_End: return "\x04";
		case XK_Prior:
		case XK_KP_Prior: return "\x0b";
		case XK_Next:
		case XK_KP_Next: return "\x0c";
		case XK_Insert:
		case XK_KP_Insert: return "\x05";
		// All function keys share one character; TranslateKey puts the number of the key into
		// event->key.
		default: return sym >= XK_F1 && sym <= XK_F12 ? "\x10" : nullptr;
	}
}

static void
AppendUtf8(std::string* out, uint32 code)
{
	// Writes one code point in one to four bytes. For 0xe9 the second branch gives 0xc0 | 3 = c3
	// and 0x80 | 0x29 = a9.
	if (code < 0x80) {
		*out += char(code);
	} else if (code < 0x800) {
		*out += char(0xc0 | (code >> 6));
		*out += char(0x80 | (code & 0x3f));
	} else if (code < 0x10000) {
		*out += char(0xe0 | (code >> 12));
		*out += char(0x80 | ((code >> 6) & 0x3f));
		*out += char(0x80 | (code & 0x3f));
	} else {
		*out += char(0xf0 | (code >> 18));
		*out += char(0x80 | ((code >> 12) & 0x3f));
		*out += char(0x80 | ((code >> 6) & 0x3f));
		*out += char(0x80 | (code & 0x3f));
	}
}

// Latin-1 key symbols are their own code points; the others carry theirs
// above 0x01000000.
static bool
KeySymText(KeySym sym, std::string* out)
{
	// The gaps leave out the control codes. The symbol 0x010020ac gives code point 0x20ac; a
	// symbol outside both ranges adds nothing, and the result is false as long as the caller
	// passed an empty string.
	if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
		AppendUtf8(out, (uint32)sym);
	else if (sym >= 0x01000100 && sym <= 0x0110ffff)
		AppendUtf8(out, (uint32)(sym - 0x01000000));
	return !out->empty();
}

// Looks for the key's text in three steps: a special key's control character, then the input
// method's text, then the symbol's own character. A key with none of them, such as Shift alone,
// returns false and makes no event.
bool
X11Window::TranslateKey(XKeyEvent& key, DisplayEvent* event)
{
	event->type = key.type == KeyPress ? DisplayEvent::kKeyDown : DisplayEvent::kKeyUp;
	event->key = (int32)key.keycode;
	event->modifiers = Modifiers(key.state);
	// With Ctrl the character is the plain letter; the modifier tells the rest.
	XKeyEvent plain = key;
	// With Ctrl left in, the lookup would turn C into the control character 0x03, which could not
	// be told from a special key's byte.
	plain.state &= ~ControlMask;
	KeySym sym = NoSymbol;
	char buffer[64];
	int length = 0;
	// The input method looks up presses only; Xutf8LookupString is not defined for releases, whose
	// text comes from the key symbol.
	if (fIC != nullptr && key.type == KeyPress) {
		Status status;
		length = Xutf8LookupString(fIC, &plain, buffer, sizeof(buffer), &sym, &status);
		if (status == XBufferOverflow || status == XLookupNone)
			length = 0;
	} else {
		XLookupString(&plain, buffer, sizeof(buffer), &sym, nullptr);
	}
	if (const char* special = SpecialKey(sym)) {
		// A new string: GCC 12 warns wrongly (-Wrestrict) of a literal
		// assigned in place.
		event->bytes = std::string(special);
		// F3 lies 2 above F1, so its key is 0x02 + 2 = 4, whatever key code the keyboard sent.
		if (sym >= XK_F1 && sym <= XK_F12)
			event->key = kDisplayF1Key + (int32)(sym - XK_F1);
		return true;
	}
	// Control characters are refused here, so the bytes below 0x20 and 0x7f come from SpecialKey
	// alone.
	if (length > 0 && (unsigned char)buffer[0] >= 0x20 && buffer[0] != 0x7f) {
		event->bytes.assign(buffer, length);
		return true;
	}
	return KeySymText(sym, &event->bytes);
}

void
X11Window::Grab()
{
	unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
	// With owner_events False the pointer events come to this window even when the pointer is
	// outside it, with coordinates relative to it. A pop-up can thus notice a click elsewhere. If
	// the grab fails, the pop-up stays open without it.
	if (XGrabPointer(fDisplay, fWindow, False, mask, GrabModeAsync, GrabModeAsync, None, None,
			CurrentTime)
		!= GrabSuccess)
		fprintf(stderr, "Pelk display: a pop-up could not take the pointer\n");
	XGrabKeyboard(fDisplay, fWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
	XFlush(fDisplay);
}

void
X11Window::SetClipboardText(const std::string& text)
{
	// Recorded before the server is told: if another window here held the selection, its
	// SelectionClear then finds a new owner and does not drop the new text.
	fBackend->SetClipboard(fWindow, text);
	if (fLost)
		return;
	XSetSelectionOwner(fDisplay, fClipboard, fWindow, CurrentTime);
	XFlush(fDisplay);
}

void
X11Window::AnswerSelectionRequest(const XSelectionRequestEvent& request)
{
	XSelectionEvent reply = {};
	reply.type = SelectionNotify;
	reply.requestor = request.requestor;
	reply.selection = request.selection;
	reply.target = request.target;
	reply.time = request.time;
	// None tells the requestor that it gets nothing. It stays so unless a branch below stores
	// data, but the reply is sent in either case, as the requestor waits for it.
	reply.property = None;
	std::string text;
	// Old clients may leave the property out; the convention is then to use the target's name for
	// it.
	Atom property = request.property != None ? request.property : request.target;
	if (request.target == fTargets) {
		Atom targets[] = {fTargets, fUtf8, XA_STRING};
		XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
			reinterpret_cast<unsigned char*>(targets), 3);
		reply.property = property;
	} else if ((request.target == fUtf8 || request.target == XA_STRING)
		&& fBackend->OwnedClipboard(fWindow, &text)) {
		XChangeProperty(fDisplay, request.requestor, property, request.target, 8, PropModeReplace,
			reinterpret_cast<const unsigned char*>(text.data()), (int)text.size());
		reply.property = property;
	}
	XSendEvent(fDisplay, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
	XFlush(fDisplay);
}

bool
X11Window::GetClipboardText(std::string* text, bigtime_t timeout)
{
	if (fLost)
		return false;
	Window owner = XGetSelectionOwner(fDisplay, fClipboard);
	if (owner == None)
		return false;
	// Text owned by a window of this process is taken straight from the backend. Asking through
	// the server could wait on ourselves, since this thread answers no requests while it waits
	// here.
	if (fBackend->OwnedClipboard(owner, text))
		return true;
	XConvertSelection(fDisplay, fClipboard, fUtf8, fProperty, fWindow, CurrentTime);
	XFlush(fDisplay);
	// Other events stay in Xlib's queue for the window's loop.
	bigtime_t deadline = system_time() + timeout;
	for (;;) {
		XEvent reply;
		// The owner has answered; a property of None means that it cannot give the text as UTF-8.
		if (XCheckTypedWindowEvent(fDisplay, fWindow, SelectionNotify, &reply))
			return reply.xselection.property != None && ReadSelection(text);
		bigtime_t left = deadline - system_time();
		if (left <= 0 || fLost)
			return false;
		pollfd descriptor = {ConnectionNumber(fDisplay), POLLIN, 0};
		poll(&descriptor, 1, (int)(left / 1000) + 1);
	}
}

bool
X11Window::ReadSelection(std::string* text)
{
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	// The length counts 32-bit units, so up to 64 MB are read. True deletes the property once it
	// is read to the end, leaving it clear for the next request.
	if (XGetWindowProperty(fDisplay, fWindow, fProperty, 0, 1 << 24, True, AnyPropertyType, &type,
			&format, &count, &after, &data)
		!= Success)
		return false;
	// Format 8 means bytes, so count is the length of the text. An owner that announces a transfer
	// in pieces (INCR) answers in format 32, and the result is false.
	bool ok = data != nullptr && format == 8;
	if (ok)
		text->assign(reinterpret_cast<char*>(data), count);
	if (data != nullptr)
		XFree(data);
	return ok;
}
