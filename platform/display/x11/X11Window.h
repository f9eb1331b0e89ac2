// A real top-level X window with its own connection. The backing store is
// copied to the window with XPutImage; nothing is drawn on X drawables
// directly (text drawn by cairo on X drawables from several connections
// failed under load). A lost connection does not end the process: Xlib's
// exit handler only marks the window, which reports kConnectionLost once
// and then neither waits on the connection nor sends anything.
#ifndef _X11_WINDOW_H
#define _X11_WINDOW_H

#include <DisplayWindow.h>

#include <X11/Xlib.h>

#include <atomic>
#include <string>

class X11Backend;

class X11Window : public DisplayWindow {
public:
	X11Window(const DisplayWindowOptions& options, Display* display, X11Backend* backend);
	~X11Window() override;

	void Show() override;
	void Hide() override;
	void SetTitle(const char* title) override;
	void MoveTo(BPoint screenWhere) override;
	void ResizeTo(int width, int height) override;
	void SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) override;
	BPoint ScreenOrigin() const override;
	void Activate() override;
	void ActivateForStartup(const char* startupId) override;
	void Present(BRect area) override;
	int EventDescriptor() const override;
	bool NextEvent(DisplayEvent* event) override;
	void SetClipboardText(const std::string& text) override;
	bool GetClipboardText(std::string* text, bigtime_t timeout) override;

private:
	void SetIdentity(const DisplayWindowOptions& options);
	void SetOwner(const DisplayWindow* owner);
	bool Translate(XEvent& xevent, DisplayEvent* event);
	bool TranslateKey(XKeyEvent& key, DisplayEvent* event);
	void TranslateConfigure(const XConfigureEvent& configure, DisplayEvent* event);
	void Grab();
	void AnswerSelectionRequest(const XSelectionRequestEvent& request);
	bool ReadSelection(std::string* text);
	void OpenInputMethod();
	void MakeImage();
	bool WindowManagerRuns() const;
	void KeepFrameInside();
	unsigned long ServerTime();
	static void ConnectionLost(Display* display, void* window);

	Display* fDisplay;
	X11Backend* fBackend;
	Window fWindow;
	GC fGC;
	XImage* fImage = nullptr;
	XIM fIM = nullptr;
	XIC fIC = nullptr;
	bool fInputMethodTried = false;
	const bool fPopup;
	const bool fTooltip;
	Atom fDeleteWindow;
	Atom fClipboard;
	Atom fUtf8;
	Atom fTargets;
	Atom fProperty;
	bool fMapped = false;
	// Set by Xlib's handler when the connection is lost; from then on no
	// call goes to the server.
	std::atomic<bool> fLost{false};
	bool fLostReported = false;
};

#endif
