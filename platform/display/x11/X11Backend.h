// The X11 backend. Every window opens its own connection (after
// XInitThreads), so each window thread reads only its own events; the
// backend keeps one more connection for screen queries and the clipboard
// text this process offers.
#ifndef _X11_BACKEND_H
#define _X11_BACKEND_H

#include <DisplayBackend.h>

#include <mutex>
#include <string>

typedef struct _XDisplay Display;

class X11Backend : public DisplayBackend {
public:
	// NULL when no X server answers.
	static X11Backend* Open();

	const char* Name() const override { return fName.c_str(); }
	DisplayWindow* CreateWindow(const DisplayWindowOptions& options) override;
	BRect ScreenFrame() const override;
	BRect WorkArea() const override;
	DisplayScale Scale() const override { return fScale; }

	// The clipboard text this process owns, and the X window that owns it.
	void SetClipboard(unsigned long owner, const std::string& text);
	bool OwnedClipboard(unsigned long owner, std::string* text);
	void DropClipboard(unsigned long owner);

private:
	X11Backend(Display* display);

	Display* fDisplay;
	std::string fName;
	std::mutex fLock;
	unsigned long fClipboardOwner = 0;
	std::string fClipboard;
	DisplayScale fScale;
};

#endif
