// A window of the headless backend, and the input a test gives it. Every
// input call may come from any thread; Sync waits until the window has
// handled everything given before it and has drawn.
#ifndef _HEADLESS_WINDOW_H
#define _HEADLESS_WINDOW_H

#include <DisplayWindow.h>
#include <DisplayInput.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class HeadlessBackend;

class HeadlessWindow : public DisplayWindow {
public:
	HeadlessWindow(const DisplayWindowOptions& options, double scale, HeadlessBackend* backend);
	~HeadlessWindow() override;

	void Show() override;
	void Hide() override;
	void SetTitle(const char* title) override;
	void MoveTo(BPoint screenWhere) override;
	void ResizeTo(int width, int height) override;
	void SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight) override;
	BPoint ScreenOrigin() const override;
	void Activate() override;
	void Present(BRect area) override;
	int EventDescriptor() const override { return fWake; }
	bool NextEvent(DisplayEvent* event) override;
	void SetClipboardText(const std::string& text) override;
	bool GetClipboardText(std::string* text, bigtime_t timeout) override;

	// Test input, in the window's device pixels (as a screen gives them;
	// the same as units at scale 1). Each call queues its events at once,
	// so a call whose input ends the window is safe. Inject takes events
	// as the window reads them, in units.
	void Inject(const DisplayEvent& event);
	void Inject(const std::vector<DisplayEvent>& events);
	void MouseDown(BPoint where, uint32 buttons = kDisplayPrimaryButton, int32 clicks = 1);
	void MouseUp(BPoint where);
	void MouseMove(BPoint where, uint32 buttons = 0);
	void Click(BPoint where, uint32 buttons = kDisplayPrimaryButton);
	// The mouse wheel turned by that many steps (down positive).
	void Wheel(BPoint where, float steps);
	// One key press and release; bytes is the UTF-8 character.
	void Key(const char* bytes, uint32 modifiers = 0, int32 key = 0);
	// A Key for each UTF-8 character of text.
	void Type(const char* text);
	// As the user drags the frame to that many device pixels: the size
	// limits apply.
	void Resize(int deviceWidth, int deviceHeight);
	void CloseBox();
	bool Sync(bigtime_t timeout = 10000000);

	std::string Title() const;
	bool IsShown() const { return fShown; }
	bool IsPopup() const { return fPopup; }
	// How often Present was called, and the union of the areas it was given.
	int32 PresentCount() const { return fPresents; }
	BRect PresentedArea() const;

private:
	DisplayEvent PointerEvent(DisplayEvent::Type type, BPoint device, uint32 buttons) const;

	HeadlessBackend* fBackend;
	const bool fPopup;
	int fWake;
	mutable std::mutex fLock;
	std::deque<DisplayEvent> fQueue;
	std::string fTitle;
	BPoint fOrigin;
	int fMinWidth = 1, fMaxWidth = 0, fMinHeight = 1, fMaxHeight = 0;
	std::atomic<bool> fShown{false};
	std::atomic<int32> fPresents{0};
	BRect fPresented;
	uint64 fSyncSent = 0;
};

#endif
