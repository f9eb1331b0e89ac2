#include <x11/X11Backend.h>

#include <headless/HeadlessBackend.h>
#include <x11/X11Window.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// A failed request (a window that went away, a bad atom) is logged; Xlib's
// default handler would end the process.
static int
LogXError(Display* display, XErrorEvent* error)
{
	char text[128];
	XGetErrorText(display, error->error_code, text, sizeof(text));
	fprintf(stderr, "Pelk display: X error: %s (request %d.%d)\n", text, error->request_code,
		error->minor_code);
	return 0;
}

// Said once, however many connections (one per window) meet the loss.
static int
LostConnection(Display*)
{
	static std::atomic<bool> said{false};
	if (!said.exchange(true))
		fprintf(stderr, "Pelk display: the connection to the X server was lost\n");
	return 0;
}

// This connection only answers screen queries from what it learnt when it
// was opened; losing it must not end the process (Xlib's default).
static void
IgnoreLostConnection(Display*, void*)
{
}

// A 32-bit property of a window as longs, as Xlib gives them; empty when
// the window has none.
static std::vector<long>
CardinalProperty(Display* display, Window window, const char* name)
{
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char* data = nullptr;
	std::vector<long> values;
	if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
			XA_CARDINAL, &type, &format, &count, &after, &data)
			== Success
		&& data != nullptr) {
		if (type == XA_CARDINAL && format == 32) {
			const long* longs = reinterpret_cast<const long*>(data);
			values.assign(longs, longs + count);
		}
		XFree(data);
	}
	return values;
}

X11Backend*
X11Backend::Open()
{
	const char* name = getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0')
		return nullptr;
	XInitThreads();
	// Xutf8LookupString needs a locale Xlib supports; "C" has no UTF-8.
	const char* ctype = setlocale(LC_CTYPE, nullptr);
	if (ctype == nullptr || strcmp(ctype, "C") == 0 || strcmp(ctype, "POSIX") == 0)
		setlocale(LC_CTYPE, "C.UTF-8");
	XSetLocaleModifiers("");
	Display* display = XOpenDisplay(nullptr);
	if (display == nullptr)
		return nullptr;
	XSetErrorHandler(LogXError);
	XSetIOErrorHandler(LostConnection);
	XSetIOErrorExitHandler(display, IgnoreLostConnection, nullptr);
	return new X11Backend(display);
}

// The desktop's Xft.dpi, as the server's resource database held it when
// the display was opened; empty when it has none.
static std::string
XftDpi(Display* display)
{
	const char* resources = XResourceManagerString(display);
	if (resources == nullptr)
		return std::string();
	XrmInitialize();
	XrmDatabase database = XrmGetStringDatabase(resources);
	std::string dpi;
	char* type = nullptr;
	XrmValue value;
	if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
		dpi.assign(value.addr, strnlen(value.addr, value.size));
	XrmDestroyDatabase(database);
	return dpi;
}

X11Backend::X11Backend(Display* display) : fDisplay(display), fName(DisplayString(display))
{
	std::string dpi = XftDpi(display);
	fScale = EnvironmentDisplayScale(dpi.empty() ? nullptr : dpi.c_str());
	if (fScale.scale != 1 || fScale.text != 1)
		fprintf(stderr, "Pelk display: scale %g, text %g\n", fScale.scale, fScale.text);
}

DisplayWindow*
X11Backend::CreateWindow(const DisplayWindowOptions& options)
{
	Display* display = XOpenDisplay(fName.c_str());
	if (display == nullptr) {
		// The window still works, off screen, so nothing the user typed is lost.
		fprintf(stderr,
			"Pelk display: cannot open another connection to %s; "
			"the window \"%s\" stays off screen\n",
			fName.c_str(), options.title.c_str());
		static HeadlessBackend offScreen;
		return offScreen.CreateWindow(options);
	}
	return new X11Window(options, display, this);
}

BRect
X11Backend::ScreenFrame() const
{
	Screen* screen = DefaultScreenOfDisplay(fDisplay);
	return BRect(0, 0, std::floor(WidthOfScreen(screen) / fScale.scale) - 1,
		std::floor(HeightOfScreen(screen) / fScale.scale) - 1);
}

// _NET_WORKAREA holds x, y, width and height for each desktop; the
// current desktop's counts (the first when the manager names none).
BRect
X11Backend::WorkArea() const
{
	Window root = DefaultRootWindow(fDisplay);
	long desktop = 0;
	std::vector<long> current = CardinalProperty(fDisplay, root, "_NET_CURRENT_DESKTOP");
	if (current.size() == 1)
		desktop = current[0];
	std::vector<long> areas = CardinalProperty(fDisplay, root, "_NET_WORKAREA");
	BRect screen = ScreenFrame();
	if (areas.size() < (size_t)(desktop + 1) * 4 || desktop < 0)
		return screen;
	const long* area = &areas[desktop * 4];
	double scale = fScale.scale;
	BRect work(std::ceil(area[0] / scale), std::ceil(area[1] / scale),
		std::floor((area[0] + area[2]) / scale) - 1, std::floor((area[1] + area[3]) / scale) - 1);
	work = work & screen;
	return work.IsValid() ? work : screen;
}

void
X11Backend::SetClipboard(unsigned long owner, const std::string& text)
{
	std::lock_guard<std::mutex> lock(fLock);
	fClipboardOwner = owner;
	fClipboard = text;
}

bool
X11Backend::OwnedClipboard(unsigned long owner, std::string* text)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (owner == 0 || owner != fClipboardOwner)
		return false;
	*text = fClipboard;
	return true;
}

void
X11Backend::DropClipboard(unsigned long owner)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (owner == fClipboardOwner)
		fClipboardOwner = 0;
}
