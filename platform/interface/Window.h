// BWindow: a top-level window with its own thread.
//
// The window is a looper: its thread serves its message queue and its display
// connection together (DisplayBackend.h). Input from the display becomes
// messages posted to the window: key-downs go to the focus view (the
// preferred handler, after that view's filters), mouse messages to the view
// under the pointer (or to the view that set a mouse event mask), B_PULSE to
// every view with B_PULSE_NEEDED. After each batch of messages one update
// pass redraws the dirty views into the backing store and shows the result.
// The first Show() starts the thread. A B_NO_BORDER_WINDOW is a pop-up: no
// frame, and it takes all pointer and key input while it is shown (menus).
// Every other window answers Ctrl+Q (the application is asked to quit),
// Ctrl+W (the window is asked to close, as by its close box) and F10 (the
// key menu bar's first menu opens), unless a menu item has the shortcut.
// The application's main window answers B_SILENT_RELAUNCH (another start of
// the program) by coming to the front as that start's window. A view's
// tooltip (BView::GetToolTipAt) shows once the pointer has rested on it for
// half a second, until the pointer leaves it or a button is pressed. A
// B_NO_BORDER_WINDOW with B_AVOID_FOCUS takes no input at all (tooltips).
#ifndef _WINDOW_H
#define _WINDOW_H

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Messenger.h>
#include <Rect.h>
#include <String.h>

#include <atomic>
#include <memory>

class BButton;
class BMenuBar;
class BMessage;
class BView;
class DisplayWindow;
struct DisplayEvent;

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;

	void Quit() override;
	bool QuitRequested() override;
	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);

	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint where) const;
	BView* CurrentFocus() const;

	// The default button takes Enter: the window hands it the key-down (its
	// KeyDown presses it) unless the focus view's filters dropped the key.
	// Any view class may serve; the program's is BButton.
	template <class Button> void SetDefaultButton(Button* button) { SetDefaultView(button); }
	template <class Button = BButton> Button* DefaultButton() const
	{
		return static_cast<Button*>(DefaultView());
	}
	void SetDefaultView(BView* view);
	BView* DefaultView() const;

	void SetKeyMenuBar(BMenuBar* bar);
	BMenuBar* KeyMenuBar() const;

	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;
	void SetPulseRate(bigtime_t rate);
	bigtime_t PulseRate() const;

	BRect Bounds() const;
	BRect Frame() const;
	const char* Title() const;
	void SetTitle(const char* title);
	window_type Type() const;
	uint32 Flags() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;
	bool IsActive() const;
	void Activate(bool active = true);

	// Reads what the display has queued (pointer state, exposures, resizes)
	// and redraws what is dirty now, without waiting for the loop.
	void UpdateIfNeeded();

	// The window on the display (DisplayWindow.h): its backing store as PNG
	// (Layer()->SaveImage(path), with the window locked), the clipboard (from
	// the window's thread), and under the headless backend the test input
	// (dynamic_cast to HeadlessWindow).
	DisplayWindow* Layer() const;

	// The layer's own use.
	BView* _TopView() const;
	void _Invalidate(BRect windowRect);
	// Drawn outside the update pass: to be shown after the batch.
	void _Drawn(BRect windowRect);
	void _SetFocus(BView* view, bool focus);
	void _ViewDetached(BView* view);
	void _SetMouseTarget(BView* view);
	void _NavigateFocus(bool backwards, bool jump = false);
	void _GetMouse(BPoint* windowWhere, uint32* buttons);

protected:
	int LoopDescriptor() const override;
	void LoopDescriptorReady() override;
	bigtime_t LoopTimeout() const override;
	void LoopTimedOut() override;
	void LoopIdle() override;

private:
	bool ReadDisplayEvents();
	void PostDisplayEvent(const DisplayEvent& event);
	int32 CountClick(const DisplayEvent& event);
	void HandleKey(BMessage* message, BHandler* handler);
	bool HandleStandardKey(char byte, int32 key, uint32 modifiers);
	void HandleMouse(BMessage* message);
	void SendMouseMoved(BView* under, BPoint where, BMessage* message);
	void SizeChanged(float width, float height);
	BPoint ScreenOrigin() const;
	void WakeAfterLayerCall() const;
	void DrawDirty();
	void ApplySizeLimits();
	void TrackToolTip(BView* under, BPoint where);
	void ShowToolTip();
	void HideToolTip();

	BString fTitle;
	window_type fType;
	uint32 fFlags;
	BRect fFrame;
	std::unique_ptr<DisplayWindow> fLayer;
	BView* fTop = nullptr;
	BView* fFocus = nullptr;
	BView* fDefault = nullptr;
	BView* fMouseTarget = nullptr;
	BView* fUnderPointer = nullptr;
	BMenuBar* fKeyMenuBar = nullptr;
	BRect fDirty;
	BRect fDrawn;
	float fMinWidth = 0, fMaxWidth = 32767, fMinHeight = 0, fMaxHeight = 32767;
	bigtime_t fPulseRate = 0;
	bigtime_t fNextPulse = B_INFINITE_TIMEOUT;
	int32 fShowLevel = 0;
	std::atomic<bool> fStarted{false};  // read by threads that reach the window early
	bool fActive = false;
	BPoint fPointer;
	uint32 fButtons = 0;
	bigtime_t fLastClick = 0;
	int32 fClicks = 0;
	// The tooltip under the pointer: its text, where the pointer rests
	// (window coordinates), when it is due, and the window showing it.
	BString fToolTipText;
	BPoint fToolTipWhere;
	bigtime_t fToolTipDue = B_INFINITE_TIMEOUT;
	BMessenger fToolTip;
};

#endif
