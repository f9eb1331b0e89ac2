/*
 * Stands in for a screen window by keeping its state in memory and queuing input for the thread
 * that reads NextEvent. The input calls build DisplayEvents, converting device pixels to units,
 * and pass them to Inject, which fills the queue and signals an eventfd. One lock covers the
 * queue, title, origin, size limits and presented area. Sync puts a numbered event behind the
 * earlier input and waits until the window reports that number as reached.
 */
#include <headless/HeadlessWindow.h>

#include <headless/HeadlessBackend.h>

#include <OS.h>

#include <cmath>

#include <sys/eventfd.h>
#include <unistd.h>

HeadlessWindow::HeadlessWindow(const DisplayWindowOptions& options, double scale,
	HeadlessBackend* backend)
	: DisplayWindow(options.frame.IntegerWidth() + 1, options.frame.IntegerHeight() + 1, scale),
	  fBackend(backend),
	  fPopup(options.popup),
	  fWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
	  fTitle(options.title),
	  fOrigin(options.frame.LeftTop())
{
	// From here searches see the window, but they pass over it until Show sets fShown.
	fBackend->Add(this);
}

HeadlessWindow::~HeadlessWindow()
{
	// Leaves the list before the members go, since a search calls into the windows it finds there.
	fBackend->Remove(this);
	close(fWake);
}

// A shown window has the focus, as on a desktop that focuses new windows.
void
HeadlessWindow::Show()
{
	// Set before Changed, so that a woken search already finds the window shown.
	fShown = true;
	fBackend->Changed();
	Activate();
}

void
HeadlessWindow::Hide()
{
	fShown = false;
}

void
HeadlessWindow::SetTitle(const char* title)
{
	std::lock_guard<std::mutex> lock(fLock);
	fTitle = title;
}

std::string
HeadlessWindow::Title() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fTitle;
}

void
HeadlessWindow::MoveTo(BPoint screenWhere)
{
	std::lock_guard<std::mutex> lock(fLock);
	fOrigin = screenWhere;
}

BPoint
HeadlessWindow::ScreenOrigin() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fOrigin;
}

void
HeadlessWindow::ResizeTo(int width, int height)
{
	ReplaceSurface(width, height);
}

void
HeadlessWindow::SetSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
	std::lock_guard<std::mutex> lock(fLock);
	fMinWidth = minWidth;
	fMaxWidth = maxWidth;
	fMinHeight = minHeight;
	fMaxHeight = maxHeight;
}

void
HeadlessWindow::Activate()
{
	DisplayEvent event;
	event.type = DisplayEvent::kActivated;
	Inject(event);
}

void
HeadlessWindow::Present(BRect area)
{
	std::lock_guard<std::mutex> lock(fLock);
	fPresented = fPresented | area;
	fPresents++;
}

BRect
HeadlessWindow::PresentedArea() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fPresented;
}

// The eventfd is cleared only when the queue is found empty, under the same
// lock as Inject's write, so no event is left behind unannounced.
bool
HeadlessWindow::NextEvent(DisplayEvent* event)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fQueue.empty()) {
		uint64_t count;
		if (read(fWake, &count, sizeof(count)) < 0) {
			// Nothing was announced: the counter is already clear.
		}
		return false;
	}
	*event = fQueue.front();
	fQueue.pop_front();
	// The backing store changes only when the reader takes the event, not when Resize queues it,
	// so drawing for earlier events still goes to the old size.
	if (event->type == DisplayEvent::kResized)
		ReplaceSurface(event->rect.IntegerWidth() + 1, event->rect.IntegerHeight() + 1);
	return true;
}

void
HeadlessWindow::SetClipboardText(const std::string& text)
{
	fBackend->SetClipboard(text);
}

bool
HeadlessWindow::GetClipboardText(std::string* text, bigtime_t)
{
	*text = fBackend->Clipboard();
	return true;
}

void
HeadlessWindow::Inject(const DisplayEvent& event)
{
	Inject(std::vector<DisplayEvent>{event});
}

// All at once: the last event may end the window (a menu choice), so the
// window must not be touched after it.
void
HeadlessWindow::Inject(const std::vector<DisplayEvent>& events)
{
	std::lock_guard<std::mutex> lock(fLock);
	for (const DisplayEvent& event : events) {
		fQueue.push_back(event);
		// Events without a time are stamped as they are queued; a test that sets its own time
		// keeps it.
		if (fQueue.back().when == 0)
			fQueue.back().when = system_time();
	}
	// The eventfd adds up its writes, and one read clears the sum, so a single write announces the
	// whole batch.
	uint64_t one = 1;
	if (write(fWake, &one, sizeof(one)) < 0) {
		// The counter is saturated: the window is woken already.
	}
}

DisplayEvent
HeadlessWindow::PointerEvent(DisplayEvent::Type type, BPoint device, uint32 buttons) const
{
	DisplayEvent event;
	event.type = type;
	event.where = UnitPoint(device.x, device.y);
	event.buttons = buttons;
	return event;
}

void
HeadlessWindow::MouseDown(BPoint where, uint32 buttons, int32 clicks)
{
	DisplayEvent event = PointerEvent(DisplayEvent::kMouseDown, where, buttons);
	event.clicks = clicks;
	Inject(event);
}

void
HeadlessWindow::MouseUp(BPoint where)
{
	Inject(PointerEvent(DisplayEvent::kMouseUp, where, 0));
}

void
HeadlessWindow::MouseMove(BPoint where, uint32 buttons)
{
	Inject(PointerEvent(DisplayEvent::kMouseMoved, where, buttons));
}

void
HeadlessWindow::Wheel(BPoint where, float steps)
{
	DisplayEvent event = PointerEvent(DisplayEvent::kWheel, where, 0);
	event.wheelDelta = steps;
	Inject(event);
}

void
HeadlessWindow::Click(BPoint where, uint32 buttons)
{
	DisplayEvent down = PointerEvent(DisplayEvent::kMouseDown, where, buttons);
	// The move comes first, so the window sees the pointer arrive before the press, as with a real
	// mouse. The release carries no buttons, because none is held any more.
	Inject({PointerEvent(DisplayEvent::kMouseMoved, where, 0), down,
		PointerEvent(DisplayEvent::kMouseUp, where, 0)});
}

void
HeadlessWindow::Key(const char* bytes, uint32 modifiers, int32 key)
{
	DisplayEvent event;
	event.type = DisplayEvent::kKeyDown;
	event.bytes = bytes;
	event.modifiers = modifiers;
	event.key = key;
	DisplayEvent up = event;
	up.type = DisplayEvent::kKeyUp;
	Inject({event, up});
}

void
HeadlessWindow::Type(const char* text)
{
	std::string all(text);
	std::vector<DisplayEvent> events;
	// Each round takes one lead byte and the continuation bytes (10xxxxxx) after it: "é" is c3 a9,
	// and a9 & c0 is 80, so both bytes go into one event. Bytes are not checked further, and an
	// empty text queues nothing.
	for (size_t i = 0; i < all.size();) {
		size_t length = 1;
		while (i + length < all.size() && (all[i + length] & 0xc0) == 0x80)
			length++;
		DisplayEvent event;
		event.type = DisplayEvent::kKeyDown;
		event.bytes = all.substr(i, length);
		events.push_back(event);
		event.type = DisplayEvent::kKeyUp;
		events.push_back(event);
		i += length;
	}
	Inject(events);
}

void
HeadlessWindow::Resize(int deviceWidth, int deviceHeight)
{
	DisplayEvent event;
	event.type = DisplayEvent::kResized;
	// Rounds to the nearest unit: at scale 2, 601 device pixels are 300.5 units and become 301.
	int width = (int)std::lround(deviceWidth / Scale());
	int height = (int)std::lround(deviceHeight / Scale());
	{
		std::lock_guard<std::mutex> lock(fLock);
		// The minimum is applied first and the maximum last, so the maximum wins if the two
		// conflict. A maximum of 0 leaves that side unlimited.
		width = width < fMinWidth ? fMinWidth : width;
		height = height < fMinHeight ? fMinHeight : height;
		if (fMaxWidth > 0 && width > fMaxWidth)
			width = fMaxWidth;
		if (fMaxHeight > 0 && height > fMaxHeight)
			height = fMaxHeight;
		// Only the event carries the new size; the origin stays, as when the lower right corner is
		// dragged.
		event.rect = BRect(fOrigin.x, fOrigin.y, fOrigin.x + width - 1, fOrigin.y + height - 1);
	}
	Inject(event);
}

void
HeadlessWindow::CloseBox()
{
	DisplayEvent event;
	event.type = DisplayEvent::kCloseRequested;
	Inject(event);
}

bool
HeadlessWindow::Sync(bigtime_t timeout)
{
	// Unlike the other input calls, this one uses the window after queuing, so the window must
	// outlive the wait. It returns false if the window's thread does not get there in time.
	DisplayEvent event;
	event.type = DisplayEvent::kSync;
	{
		std::lock_guard<std::mutex> lock(fLock);
		event.syncId = ++fSyncSent;
	}
	Inject(event);
	return WaitSync(event.syncId, timeout);
}
