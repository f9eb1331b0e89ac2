#include <Window.h>

#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include <AppIcon.h>
#include <AppResources.h>
#include <DisplayBackend.h>
#include <DisplayInput.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <ToolTipWindow.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>

// A headless Sync marker on its way through the window's queue.
static const uint32 kSyncReached = '_PSY';
// Wakes the loop after another thread used the display connection.
static const uint32 kWake = '_PWK';

static const rgb_color kPanelGrey = {216, 216, 216, 255};
// How long the pointer rests on a view before its tooltip shows.
static const bigtime_t kToolTipDelay = 500000;

// A display event's modifier and button bits and function key codes are the
// API's own, so they go into messages as they come.
static constexpr bool
SameBits(uint32 display, uint32 api)
{
	return display == api;
}
static_assert(SameBits(kDisplayShiftKey, B_SHIFT_KEY) && SameBits(kDisplayCommandKey, B_COMMAND_KEY)
	&& SameBits(kDisplayControlKey, B_CONTROL_KEY) && SameBits(kDisplayCapsLock, B_CAPS_LOCK)
	&& SameBits(kDisplayOptionKey, B_OPTION_KEY) && SameBits(kDisplayMenuKey, B_MENU_KEY));
static_assert(SameBits(kDisplayPrimaryButton, B_PRIMARY_MOUSE_BUTTON)
	&& SameBits(kDisplaySecondaryButton, B_SECONDARY_MOUSE_BUTTON)
	&& SameBits(kDisplayTertiaryButton, B_TERTIARY_MOUSE_BUTTON));
static_assert(SameBits(kDisplayF1Key, B_F1_KEY) && SameBits(kDisplayF1Key + 11, B_F12_KEY));

// The program's icons and name, so that the window manager and the
// desktop's task list show its own.
static void
AddProgramIdentity(DisplayWindowOptions* options)
{
	const app_resources* resources = be_app_resources();
	if (resources == nullptr)
		return;
	// The sizes the window manager shows, in the screen's device pixels.
	double scale = DisplayBackend::Default()->Scale().scale;
	std::vector<int> sizes;
	for (int units : {16, 32, 48, 64})
		sizes.push_back((int)std::lround(units * scale));
	options->icons = app_icons_argb(*resources, sizes);
	options->className = resources->app_version.short_info;
}

// The application's main window (its first that is still there), locked,
// so that it stays while a dialog names it as its owner; NULL when there
// is none or it is busy for long.
static BWindow*
MainWindow()
{
	BMessenger main = be_app != nullptr ? be_app->_MainWindow() : BMessenger();
	if (main.LockTargetWithTimeout(100000) != B_OK)
		return nullptr;
	BLooper* looper = nullptr;
	main.Target(&looper);
	return static_cast<BWindow*>(looper);
}

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
	: BLooper(title),
	  fTitle(title != nullptr ? title : ""),
	  fType(type),
	  fFlags(flags),
	  fFrame(frame)
{
	DisplayWindowOptions options;
	options.frame = frame;
	options.title = fTitle.String();
	bool frameless = type == B_NO_BORDER_WINDOW;
	options.popup = frameless && (flags & B_AVOID_FOCUS) == 0;
	options.tooltip = frameless && (flags & B_AVOID_FOCUS) != 0;
	options.resizable = (flags & B_NOT_RESIZABLE) == 0;
	AddProgramIdentity(&options);
	BWindow* main = type == B_MODAL_WINDOW ? MainWindow() : nullptr;
	if (main != nullptr)
		options.transientFor = main->Layer();
	fLayer.reset(DisplayBackend::Default()->CreateWindow(options));
	if (main != nullptr)
		main->Unlock();
	fTop = new BView(Bounds(), "_top_", B_FOLLOW_ALL, 0);
	fTop->SetViewColor(kPanelGrey);
	fTop->AttachTree(this);
	ApplySizeLimits();
	if (be_app != nullptr)
		be_app->_AddWindow(this, this);
}

BWindow::~BWindow()
{
	if (be_app != nullptr)
		be_app->_RemoveWindow(this);
	while (BView* child = fTop->ChildAt(0)) {
		fTop->RemoveChild(child);
		delete child;
	}
	fTop->DetachTree();
	fTop->AllDetachedTree();
	delete fTop;
}

void
BWindow::Quit()
{
	HideToolTip();
	fLayer->Hide();
	BLooper::Quit();
}

bool
BWindow::QuitRequested()
{
	return true;
}

void
BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void
BWindow::FrameMoved(BPoint)
{
}
void
BWindow::FrameResized(float, float)
{
}
void
BWindow::WindowActivated(bool)
{
}

// Inside the area, moved up and left as far as needed, its size kept; a
// window larger than the area keeps its top left corner in it.
static BPoint
PlacedInside(BRect frame, BRect area)
{
	float left = std::max(area.left, std::min(frame.left, area.right - frame.Width()));
	float top = std::max(area.top, std::min(frame.top, area.bottom - frame.Height()));
	return BPoint(left, top);
}

void
BWindow::Show()
{
	if (!fStarted) {
		// No thread yet, so nothing to lock against. A framed window comes
		// up inside the work area, wherever it was placed for another screen
		// or scale (pop-ups place themselves).
		if (fType != B_NO_BORDER_WINDOW) {
			BPoint where = PlacedInside(fFrame, DisplayBackend::Default()->WorkArea());
			if (where != fFrame.LeftTop())
				MoveTo(where);
		}
		fStarted = true;
		fShowLevel = 1;
		if (fPulseRate > 0)
			fNextPulse = system_time() + fPulseRate;
		_Invalidate(Bounds());
		DrawDirty();
		fLayer->Show();
		// Woken before the thread starts: once it runs, the window may
		// quit and be gone before Run() returns here (a pop-up menu that
		// is chosen from at once).
		WakeAfterLayerCall();
		Run();
		return;
	}
	Lock();
	if (fShowLevel++ == 0) {
		fLayer->Show();
		WakeAfterLayerCall();
	}
	Unlock();
}

void
BWindow::Hide()
{
	Lock();
	if (fShowLevel > 0 && --fShowLevel == 0) {
		fLayer->Hide();
		WakeAfterLayerCall();
	}
	Unlock();
}

bool
BWindow::IsHidden() const
{
	return fShowLevel <= 0;
}

// The tree hangs from a top view that fills the window.

void
BWindow::AddChild(BView* child, BView* before)
{
	fTop->AddChild(child, before);
}

bool
BWindow::RemoveChild(BView* child)
{
	return fTop->RemoveChild(child);
}

int32
BWindow::CountChildren() const
{
	return fTop->CountChildren();
}

BView*
BWindow::ChildAt(int32 index) const
{
	return fTop->ChildAt(index);
}

BView*
BWindow::FindView(const char* name) const
{
	for (int32 i = 0; BView* child = fTop->ChildAt(i); i++) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BView*
BWindow::FindView(BPoint where) const
{
	BView* view = fTop->ViewAt(where);
	return view != fTop ? view : nullptr;
}

BView*
BWindow::CurrentFocus() const
{
	return fFocus;
}

BView*
BWindow::_TopView() const
{
	return fTop;
}

void
BWindow::SetDefaultView(BView* view)
{
	if (view == fDefault)
		return;
	if (fDefault != nullptr)
		fDefault->Invalidate();
	fDefault = view;
	if (fDefault != nullptr)
		fDefault->Invalidate();
}

BView*
BWindow::DefaultView() const
{
	return fDefault;
}

void
BWindow::SetKeyMenuBar(BMenuBar* bar)
{
	fKeyMenuBar = bar;
}

BMenuBar*
BWindow::KeyMenuBar() const
{
	return fKeyMenuBar;
}

// Geometry. Widths and heights are BRect widths, one less than pixels.

void
BWindow::ApplySizeLimits()
{
	float minWidth = fMinWidth, maxWidth = fMaxWidth;
	float minHeight = fMinHeight, maxHeight = fMaxHeight;
	if ((fFlags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE)) != 0)
		minWidth = maxWidth = fFrame.Width();
	if ((fFlags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE)) != 0)
		minHeight = maxHeight = fFrame.Height();
	fLayer->SetSizeLimits((int)minWidth + 1, (int)maxWidth + 1, (int)minHeight + 1,
		(int)maxHeight + 1);
	WakeAfterLayerCall();
}

void
BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
	ApplySizeLimits();
}

void
BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
	*minWidth = fMinWidth;
	*maxWidth = fMaxWidth;
	*minHeight = fMinHeight;
	*maxHeight = fMaxHeight;
}

void
BWindow::SetPulseRate(bigtime_t rate)
{
	fPulseRate = rate > 0 ? rate : 0;
	fNextPulse = fStarted && fPulseRate > 0 ? system_time() + fPulseRate : B_INFINITE_TIMEOUT;
}

bigtime_t
BWindow::PulseRate() const
{
	return fPulseRate;
}

BRect
BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

BRect
BWindow::Frame() const
{
	return fFrame;
}

const char*
BWindow::Title() const
{
	return fTitle.String();
}

void
BWindow::SetTitle(const char* title)
{
	fTitle = title != nullptr ? title : "";
	SetName(fTitle.String());
	fLayer->SetTitle(fTitle.String());
	WakeAfterLayerCall();
}

window_type
BWindow::Type() const
{
	return fType;
}

uint32
BWindow::Flags() const
{
	return fFlags;
}

void
BWindow::MoveTo(BPoint where)
{
	fFrame.OffsetTo(where);
	fLayer->MoveTo(where);
	WakeAfterLayerCall();
}

void
BWindow::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void
BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void
BWindow::ResizeTo(float width, float height)
{
	width = std::clamp(width, fMinWidth, fMaxWidth);
	height = std::clamp(height, fMinHeight, fMaxHeight);
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	fLayer->ResizeTo((int)width + 1, (int)height + 1);
	WakeAfterLayerCall();
	SizeChanged(width, height);
	ApplySizeLimits();
}

void
BWindow::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void
BWindow::SizeChanged(float width, float height)
{
	float dx = width - fFrame.Width();
	float dy = height - fFrame.Height();
	if (dx == 0 && dy == 0)
		return;
	fFrame.right += dx;
	fFrame.bottom += dy;
	fTop->ResizeBy(dx, dy);
	_Invalidate(Bounds());
	FrameResized(width, height);
}

BPoint
BWindow::ScreenOrigin() const
{
	BPoint origin = fLayer->ScreenOrigin();
	WakeAfterLayerCall();
	return origin;
}

BPoint
BWindow::ConvertToScreen(BPoint point) const
{
	return point + ScreenOrigin();
}

BRect
BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(ScreenOrigin());
}

BPoint
BWindow::ConvertFromScreen(BPoint point) const
{
	return point - ScreenOrigin();
}

BRect
BWindow::ConvertFromScreen(BRect rect) const
{
	BPoint origin = ScreenOrigin();
	return rect.OffsetByCopy(-origin.x, -origin.y);
}

// Xlib may read events into its own queue during any call, where the
// window's thread, waiting on the connection, would not see them. A call
// from another thread therefore wakes the loop, whose idle pass takes them.
void
BWindow::WakeAfterLayerCall() const
{
	if (fStarted && find_thread(nullptr) != Thread())
		const_cast<BWindow*>(this)->PostMessage(kWake);
}

bool
BWindow::IsActive() const
{
	return fActive;
}

void
BWindow::Activate(bool active)
{
	if (active) {
		fLayer->Activate();
		WakeAfterLayerCall();
	}
}

DisplayWindow*
BWindow::Layer() const
{
	return fLayer.get();
}

// Focus and navigation.

void
BWindow::_SetFocus(BView* view, bool focus)
{
	if (focus) {
		if (view == fFocus)
			return;
		BView* old = fFocus;
		fFocus = view;
		SetPreferredHandler(view);
		if (old != nullptr)
			old->MakeFocus(false);
		view->Invalidate();
	} else if (view == fFocus) {
		fFocus = nullptr;
		SetPreferredHandler(nullptr);
		view->Invalidate();
	}
}

// Tab goes to the next navigable view in attachment order (Shift+Tab the
// previous one), round the end. With jump (Ctrl+Tab) it skips the rest of
// the current B_NAVIGABLE_JUMP group.
void
BWindow::_NavigateFocus(bool backwards, bool jump)
{
	std::vector<BView*> views;
	fTop->CollectNavigable(&views);
	if (views.empty())
		return;
	int32 count = (int32)views.size();
	auto at = std::find(views.begin(), views.end(), fFocus);
	int32 current = at != views.end() ? (int32)(at - views.begin()) : (backwards ? 0 : -1);
	BView* group = fFocus != nullptr ? fFocus->JumpGroup() : nullptr;
	for (int32 step = 1; step <= count; step++) {
		int32 index = ((current + (backwards ? -step : step)) % count + count) % count;
		BView* candidate = views[index];
		if (jump && candidate->JumpGroup() == group && candidate != fFocus)
			continue;
		candidate->MakeFocus(true);
		return;
	}
}

void
BWindow::_ViewDetached(BView* view)
{
	if (view == fFocus) {
		fFocus = nullptr;
		SetPreferredHandler(nullptr);
	}
	if (view == fDefault)
		fDefault = nullptr;
	if (view == fMouseTarget)
		fMouseTarget = nullptr;
	if (view == fUnderPointer)
		fUnderPointer = nullptr;
	if (view == static_cast<BView*>(fKeyMenuBar))
		fKeyMenuBar = nullptr;
}

void
BWindow::_SetMouseTarget(BView* view)
{
	fMouseTarget = view;
}

void
BWindow::_GetMouse(BPoint* windowWhere, uint32* buttons)
{
	UpdateIfNeeded();
	*windowWhere = fPointer;
	*buttons = fButtons;
}

// Drawing.

void
BWindow::_Invalidate(BRect windowRect)
{
	windowRect = windowRect & Bounds();
	if (!windowRect.IsValid())
		return;
	// Another thread that changed a view under the lock (a text set by the
	// application) must wake the loop, or nothing draws until the next event.
	bool wasClean = !fDirty.IsValid();
	fDirty = fDirty | windowRect;
	if (wasClean)
		WakeAfterLayerCall();
}

void
BWindow::_Drawn(BRect windowRect)
{
	fDrawn = fDrawn | windowRect;
}

void
BWindow::DrawDirty()
{
	if (fDirty.IsValid()) {
		BRect dirty = fDirty;
		fDirty = BRect();
		cairo_t* cr = cairo_create(fLayer->Surface());
		fTop->DrawTree(cr, dirty);
		cairo_destroy(cr);
		fDrawn = fDrawn | dirty;
	}
	if (fDrawn.IsValid() && fStarted) {
		fLayer->Present(fDrawn);
		fDrawn = BRect();
	}
}

void
BWindow::UpdateIfNeeded()
{
	ReadDisplayEvents();
	DrawDirty();
}

// The loop.

int
BWindow::LoopDescriptor() const
{
	return fLayer->EventDescriptor();
}

void
BWindow::LoopDescriptorReady()
{
	ReadDisplayEvents();
}

bigtime_t
BWindow::LoopTimeout() const
{
	return std::min(fPulseRate > 0 ? fNextPulse : B_INFINITE_TIMEOUT, fToolTipDue);
}

void
BWindow::LoopTimedOut()
{
	bigtime_t now = system_time();
	if (fToolTipDue <= now)
		ShowToolTip();
	if (fPulseRate <= 0 || fNextPulse > now)
		return;
	fNextPulse += fPulseRate;
	if (fNextPulse <= now)
		fNextPulse = now + fPulseRate;
	PostMessage(B_PULSE);
}

// Xlib may have read events into its own queue meanwhile (showing the
// picture may do so too); they would not wake the loop, so they are taken
// here until none is left, before it waits again.
void
BWindow::LoopIdle()
{
	DrawDirty();
	while (ReadDisplayEvents())
		DrawDirty();
}

bool
BWindow::ReadDisplayEvents()
{
	bool any = false;
	DisplayEvent event;
	while (fLayer->NextEvent(&event)) {
		PostDisplayEvent(event);
		any = true;
	}
	return any;
}

// The window goes on serving its messages, unseen, so the application's
// quit can still read it and save; the loss is not the user's wish, so the
// process ends with status 1. Only the first window to meet it asks.
static void
DisplayLost()
{
	if (!DisplayBackend::Default()->NoteLost())
		return;
	BMessage quit(B_QUIT_REQUESTED);
	quit.AddInt32("_exit_status", 1);
	be_app_messenger.SendMessage(&quit);
}

static BMessage*
PointerMessage(uint32 what, const DisplayEvent& event)
{
	BMessage* message = new BMessage(what);
	message->AddInt64("when", event.when);
	message->AddPoint("where", event.where);
	message->AddInt32("buttons", (int32)event.buttons);
	message->AddInt32("modifiers", (int32)event.modifiers);
	return message;
}

static BMessage*
KeyMessage(uint32 what, const DisplayEvent& event)
{
	BMessage* message = new BMessage(what);
	message->AddInt64("when", event.when);
	message->AddInt32("modifiers", (int32)event.modifiers);
	message->AddInt32("key", event.key);
	int32 raw = event.bytes.empty() ? 0 : (uint8)event.bytes[0];
	if (raw >= 'A' && raw <= 'Z')
		raw += 'a' - 'A';
	message->AddInt32("raw_char", raw);
	for (char byte : event.bytes)
		message->AddInt8("byte", (int8)byte);
	message->AddString("bytes", event.bytes.c_str());
	return message;
}

// Input becomes messages in the window's queue, so it is served in order
// with everything else and passes the focus view's filters.
void
BWindow::PostDisplayEvent(const DisplayEvent& event)
{
	std::unique_ptr<BMessage> message;
	BHandler* target = this;
	switch (event.type) {
		case DisplayEvent::kMouseDown:
			fPointer = event.where;
			fButtons = event.buttons;
			message.reset(PointerMessage(B_MOUSE_DOWN, event));
			message->AddInt32("clicks", CountClick(event));
			break;
		case DisplayEvent::kMouseUp:
			fPointer = event.where;
			fButtons = event.buttons;
			message.reset(PointerMessage(B_MOUSE_UP, event));
			break;
		case DisplayEvent::kMouseMoved:
			fPointer = event.where;
			fButtons = event.buttons;
			message.reset(PointerMessage(B_MOUSE_MOVED, event));
			break;
		case DisplayEvent::kPointerLeft:
			message.reset(PointerMessage(B_MOUSE_MOVED, event));
			message->AddBool("_left", true);
			break;
		case DisplayEvent::kWheel:
			// To the view under the pointer, which may scroll.
			message.reset(PointerMessage(B_MOUSE_WHEEL_CHANGED, event));
			message->AddFloat("be:wheel_delta_y", event.wheelDelta);
			if (BView* under = FindView(event.where))
				target = under;
			break;
		case DisplayEvent::kKeyDown:
		case DisplayEvent::kKeyUp:
			message.reset(
				KeyMessage(event.type == DisplayEvent::kKeyDown ? B_KEY_DOWN : B_KEY_UP, event));
			target = nullptr;  // the focus view, as it is when the key is served
			break;
		case DisplayEvent::kExposed: _Drawn(event.rect); return;
		case DisplayEvent::kResized:
		case DisplayEvent::kMoved:
			message.reset(new BMessage(
				event.type == DisplayEvent::kResized ? B_WINDOW_RESIZED : B_WINDOW_MOVED));
			message->AddRect("frame", event.rect);
			break;
		case DisplayEvent::kCloseRequested: message.reset(new BMessage(B_QUIT_REQUESTED)); break;
		case DisplayEvent::kActivated:
		case DisplayEvent::kDeactivated:
			message.reset(new BMessage(B_WINDOW_ACTIVATED));
			message->AddBool("active", event.type == DisplayEvent::kActivated);
			break;
		case DisplayEvent::kSync:
			message.reset(new BMessage(kSyncReached));
			message->AddInt64("id", (int64)event.syncId);
			break;
		case DisplayEvent::kConnectionLost: DisplayLost(); return;
		case DisplayEvent::kNone: return;
	}
	_set_modifiers(event.modifiers);
	PostMessage(message.get(), target);
}

int32
BWindow::CountClick(const DisplayEvent& event)
{
	bool again = event.when - fLastClick < DisplayBackend::Default()->DoubleClickSpeed();
	fClicks = again ? fClicks + 1 : 1;
	fLastClick = event.when;
	return std::max(fClicks, event.clicks);
}

void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
		case B_KEY_DOWN:
		case B_KEY_UP: HandleKey(message, handler); return;
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			if (handler == this) {
				HandleMouse(message);
				return;
			}
			break;
		case B_PULSE:
			if (handler == this) {
				fTop->PulseTree();
				return;
			}
			break;
		case B_WINDOW_RESIZED: {
			BRect frame;
			message->FindRect("frame", &frame);
			SizeChanged(frame.Width(), frame.Height());
			return;
		}
		case B_WINDOW_MOVED: {
			BRect frame;
			message->FindRect("frame", &frame);
			fFrame.OffsetTo(frame.LeftTop());
			FrameMoved(frame.LeftTop());
			return;
		}
		case B_WINDOW_ACTIVATED: {
			fActive = message->FindBool("active");
			WindowActivated(fActive);
			fTop->WindowActivatedTree(fActive);
			return;
		}
		case B_SILENT_RELAUNCH:
			if (handler == this) {
				fLayer->ActivateForStartup(message->FindString("startup_id"));
				return;
			}
			break;
		case kWake: return;
		case kSyncReached:
			// A few hops through the queue, so that what the handlers before
			// the marker posted has been handled as well.
			if (message->FindInt32("hop") < 2) {
				BMessage next(*message);
				next.RemoveName("hop");
				next.AddInt32("hop", message->FindInt32("hop") + 1);
				PostMessage(&next);
				return;
			}
			DrawDirty();
			fLayer->SyncReached((uint64)message->FindInt64("id"));
			return;
	}
	BLooper::DispatchMessage(message, handler);
}

// The key's bytes are read from "byte", which the focus view's filters may
// have rewritten.
static std::string
KeyBytes(BMessage* message)
{
	std::string bytes;
	int8 byte;
	for (int32 i = 0; message->FindInt8("byte", i, &byte) == B_OK; i++)
		bytes += (char)byte;
	return bytes;
}

void
BWindow::HandleKey(BMessage* message, BHandler* handler)
{
	std::string bytes = KeyBytes(message);
	if (bytes.empty())
		return;
	BView* view = dynamic_cast<BView*>(handler);
	if (message->what == B_KEY_UP) {
		if (view != nullptr)
			view->KeyUp(bytes.c_str(), (int32)bytes.size());
		return;
	}
	int32 held = message->FindInt32("modifiers");
	if ((held & B_COMMAND_KEY) != 0 && fKeyMenuBar != nullptr) {
		if (BMenuItem* item = fKeyMenuBar->_FindShortcut(bytes[0], (uint32)held)) {
			item->Invoke();
			return;
		}
	}
	if (HandleStandardKey(bytes[0], message->FindInt32("key"), (uint32)held))
		return;
	if (bytes[0] == B_ENTER && fDefault != nullptr && view != fDefault) {
		fDefault->KeyDown(bytes.c_str(), (int32)bytes.size());
		return;
	}
	if (view != nullptr) {
		view->KeyDown(bytes.c_str(), (int32)bytes.size());
		return;
	}
	if (bytes[0] == B_TAB)
		_NavigateFocus((held & B_SHIFT_KEY) != 0, (held & B_COMMAND_KEY) != 0);
}

// The keys every framed window answers, after the menu bar's shortcuts:
// Ctrl+Q asks the application to quit, Ctrl+W closes the window as its
// close box does, F10 opens the menu bar's first menu. A pop-up's keys
// are its own.
bool
BWindow::HandleStandardKey(char byte, int32 key, uint32 modifiers)
{
	if (fType == B_NO_BORDER_WINDOW)
		return false;
	if (byte == B_FUNCTION_KEY && key == B_F10_KEY && fKeyMenuBar != nullptr) {
		fKeyMenuBar->_OpenFirstMenu();
		return true;
	}
	const uint32 relevant = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;
	if ((modifiers & relevant) != B_COMMAND_KEY)
		return false;
	if ((byte == 'q' || byte == 'Q') && be_app != nullptr) {
		be_app->PostMessage(B_QUIT_REQUESTED);
		return true;
	}
	if ((byte == 'w' || byte == 'W') && (fFlags & B_NOT_CLOSABLE) == 0) {
		PostMessage(B_QUIT_REQUESTED);
		return true;
	}
	return false;
}

void
BWindow::HandleMouse(BMessage* message)
{
	BPoint where;
	message->FindPoint("where", &where);
	BView* under = FindView(where);
	BView* target = fMouseTarget != nullptr ? fMouseTarget : under;
	switch (message->what) {
		case B_MOUSE_DOWN:
			HideToolTip();
			if (target != nullptr)
				target->MouseDown(target->ConvertFromWindow(where));
			break;
		case B_MOUSE_UP:
			fMouseTarget = nullptr;
			if (target != nullptr)
				target->MouseUp(target->ConvertFromWindow(where));
			break;
		case B_MOUSE_MOVED:
			if (message->FindBool("_left"))
				under = nullptr;
			SendMouseMoved(under, where, message);
			TrackToolTip(fUnderPointer, where);
			break;
	}
}

// Every move restarts the wait, until the tooltip shows; then it stays as
// long as the pointer is on the same text. A press or a drag hides it.
void
BWindow::TrackToolTip(BView* under, BPoint where)
{
	BString text;
	if (under == nullptr || fButtons != 0
		|| !under->GetToolTipAt(under->ConvertFromWindow(where), &text) || text.Length() == 0) {
		HideToolTip();
		fToolTipText = "";
		return;
	}
	if (fToolTip.IsValid() && text == fToolTipText)
		return;
	HideToolTip();
	fToolTipText = text;
	fToolTipWhere = where;
	fToolTipDue = system_time() + kToolTipDelay;
}

void
BWindow::ShowToolTip()
{
	fToolTipDue = B_INFINITE_TIMEOUT;
	ToolTipWindow* tip = new ToolTipWindow(fToolTipText.String(), ConvertToScreen(fToolTipWhere));
	fToolTip = BMessenger(tip);
	tip->Show();
}

void
BWindow::HideToolTip()
{
	fToolTipDue = B_INFINITE_TIMEOUT;
	if (fToolTip.IsValid())
		fToolTip.SendMessage(B_QUIT_REQUESTED);
	fToolTip = BMessenger();
}

// Transit: the view the pointer left hears B_EXITED_VIEW, the one it entered
// B_ENTERED_VIEW; a view tracking the mouse hears every move.
void
BWindow::SendMouseMoved(BView* under, BPoint where, BMessage* message)
{
	BView* previous = fUnderPointer;
	fUnderPointer = under;
	if (previous != under && previous != nullptr)
		previous->MouseMoved(previous->ConvertFromWindow(where), B_EXITED_VIEW, nullptr);
	if (fUnderPointer != under)
		return;  // the hook changed the tree
	if (under != nullptr) {
		uint32 transit = previous != under ? B_ENTERED_VIEW : B_INSIDE_VIEW;
		under->MouseMoved(under->ConvertFromWindow(where), transit, nullptr);
	}
	if (fMouseTarget != nullptr && fMouseTarget != under && fMouseTarget != previous)
		fMouseTarget->MouseMoved(fMouseTarget->ConvertFromWindow(where), B_OUTSIDE_VIEW, message);
}
