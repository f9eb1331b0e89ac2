// Input on a shown headless window: which view hears it, key filters, focus
// and Tab, the default button, pulses, closing from a handler.
#include "EventLog.h"

#include <Button.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <OS.h>

#include <Watchdog.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;
using pelk::test::Watchdog;

namespace {

// A window that logs the messages that reach its MessageReceived and the
// close box.
class LoggingWindow : public BWindow {
public:
	// The default frame is inclusive on both ends, 100 to 299, so the window is 200 pixels wide
	// and high and its views use coordinates 0 to 199.
	LoggingWindow(EventLog* log, BRect frame = BRect(100, 100, 299, 299))
		: BWindow(frame, "input", B_TITLED_WINDOW, 0),
		  fLog(log)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		// Takes the four characters out of the message code from the highest byte down, so 'OkBt'
		// is logged as "window:OkBt"; the last 0 ends the string. The message goes no further,
		// since the base class is not called.
		char code[5] = {char(message->what >> 24), char(message->what >> 16),
			char(message->what >> 8), char(message->what), 0};
		fLog->Add(std::string("window:") + code);
	}
	bool QuitRequested() override
	{
		fLog->Add("window:QuitRequested");
		return allowQuit;
	}
	// Stays false in these tests: a close request is logged and refused, and the window is still
	// there for TearDown to quit.
	bool allowQuit = false;

private:
	EventLog* fLog;
};

class WindowInput : public testing::Test {
protected:
	void SetUp() override
	{
		window = new LoggingWindow(&log);
		// The lock is held from here until Start, so a test builds its view tree and sets the
		// focus before the window is shown. After Start it must lock again to touch the window or
		// its views.
		window->Lock();
	}
	void TearDown() override { QuitWindow(window); }

	// Shows the window and lets it settle; the test's own lock is released.
	HeadlessWindow* Start() { return ShowUnlocked(window); }

	// Reads the focus under the window's lock, since the window's own thread may change it. Call
	// it after Sync, when the keys sent so far have been handled.
	BView* FocusNow()
	{
		window->Lock();
		BView* focus = window->CurrentFocus();
		window->Unlock();
		return focus;
	}

	// The window and the views keep pointers to this log. TearDown quits the window before the
	// fixture's members are destroyed, so the log outlives them.
	EventLog log;
	LoggingWindow* window;
};

// The point is in window coordinates, while the expected entry has the coordinates of the view
// that gets the click.
struct ClickCase {
	BPoint where;
	const char* expected;
};

TEST_F(WindowInput, ClicksReachTheDeepestViewUnderThePointer)
{
	Watchdog watchdog(20s);
	LoggingView* left = new LoggingView(BRect(0, 0, 99, 99), "left", &log);
	LoggingView* right = new LoggingView(BRect(100, 0, 199, 99), "right", &log);
	right->AddChild(new LoggingView(BRect(10, 10, 29, 29), "inner", &log));
	window->AddChild(left);
	window->AddChild(right);
	HeadlessWindow* layer = Start();

	// "inner" covers 110 to 129 across and 10 to 29 down in the window, so 115,20 becomes 5,10 in
	// it, and 130,30, one pixel past its corner, falls to "right". The pair 99,99 and 100,0 checks
	// the border between the two neighbours, as a frame's right and bottom edges belong to it.
	const ClickCase cases[] = {
		{BPoint(5, 6), "left:MouseDown 5,6"},
		{BPoint(99, 99), "left:MouseDown 99,99"},
		{BPoint(100, 0), "right:MouseDown 0,0"},
		{BPoint(115, 20), "inner:MouseDown 5,10"},
		{BPoint(130, 30), "right:MouseDown 30,30"},
	};
	for (const ClickCase& c : cases) {
		// Also drops the MouseUp entry of the round before, which arrives after that round's
		// comparison.
		log.Clear();
		layer->MouseDown(c.where);
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(log.Entries(), std::vector<std::string>{c.expected});
		layer->MouseUp(c.where);
		ASSERT_TRUE(layer->Sync());
	}
	log.Clear();
	layer->MouseDown(BPoint(50, 150));
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(log.Entries().empty()) << "a click on no view reaches nobody";
}

TEST_F(WindowInput, PointerTransitsBetweenViews)
{
	Watchdog watchdog(20s);
	window->AddChild(new LoggingView(BRect(0, 0, 49, 49), "a", &log));
	window->AddChild(new LoggingView(BRect(50, 0, 99, 49), "b", &log));
	HeadlessWindow* layer = Start();
	// The second move stays inside "a" and adds no entry, so four moves give two entries and two
	// exits. The last point, at y 100, is below "b", which ends at 49.
	layer->MouseMove(BPoint(10, 10));
	layer->MouseMove(BPoint(20, 10));
	layer->MouseMove(BPoint(60, 10));
	layer->MouseMove(BPoint(60, 100));
	ASSERT_TRUE(layer->Sync());
	std::vector<std::string> expected = {"a:MouseMoved entered", "a:MouseMoved exited",
		"b:MouseMoved entered", "b:MouseMoved exited"};
	EXPECT_EQ(log.Entries(), expected);
}

class TrackingView : public LoggingView {
public:
	using LoggingView::LoggingView;
	void MouseDown(BPoint where) override
	{
		// Logs the press first, then asks for the pointer events that follow, wherever the pointer
		// goes, until the button is released.
		LoggingView::MouseDown(where);
		SetMouseEventMask(B_POINTER_EVENTS);
	}
};

TEST_F(WindowInput, MouseEventMaskKeepsTheReleaseWithTheView)
{
	Watchdog watchdog(20s);
	window->AddChild(new TrackingView(BRect(0, 0, 49, 49), "tracker", &log));
	window->AddChild(new LoggingView(BRect(50, 0, 99, 49), "other", &log));
	HeadlessWindow* layer = Start();
	// The release at 70,10 lies over "other" but goes to "tracker", in its coordinates. The mask
	// ends with that release: the next press at the same point reaches "other", as 70 - 50 = 20.
	layer->MouseDown(BPoint(10, 10));
	layer->MouseUp(BPoint(70, 10));
	layer->MouseDown(BPoint(70, 10));
	ASSERT_TRUE(layer->Sync());
	std::vector<std::string> expected = {"tracker:MouseDown 10,10", "tracker:MouseUp 70,10",
		"other:MouseDown 20,10"};
	EXPECT_EQ(log.Entries(), expected);
}

// A filter of each kind the password field uses.
class KeyFilter : public BMessageFilter {
public:
	KeyFilter() : BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN) {}
	// Enter is swallowed, Tab is handed to the parent view and a small letter becomes a star;
	// other keys pass unchanged. The cast for Tab relies on the filter being attached to a view,
	// so that the target is a BView.
	filter_result Filter(BMessage* message, BHandler** target) override
	{
		int8 byte = message->FindInt8("byte");
		if (byte == B_ENTER)
			return B_SKIP_MESSAGE;
		if (byte == B_TAB) {
			*target = static_cast<BView*>(*target)->Parent();
			return B_DISPATCH_MESSAGE;
		}
		// int8 is signed, so the first byte of é, 0xc3, is -61 here and fails the range check; the
		// character passes with both its bytes.
		if (byte >= 'a' && byte <= 'z') {
			// Replaces the first byte and removes entries at index 1 until none is left, so that
			// exactly one star remains.
			message->ReplaceInt8("byte", 0, '*');
			while (message->RemoveData("byte", 1) == B_OK) {}
		}
		return B_DISPATCH_MESSAGE;
	}
};

TEST_F(WindowInput, FocusViewFiltersSkipRewriteAndRetargetKeys)
{
	Watchdog watchdog(20s);
	// Without B_NAVIGABLE the form cannot be a stop for Tab itself, but it can still receive a key
	// that the filter sends to it.
	LoggingView* form = new LoggingView(BRect(0, 0, 199, 99), "form", &log, B_WILL_DRAW);
	LoggingView* field = new LoggingView(BRect(10, 10, 99, 29), "field", &log);
	LoggingView* next = new LoggingView(BRect(10, 40, 99, 59), "next", &log);
	form->AddChild(field);
	form->AddChild(next);
	window->AddChild(form);
	BButton* ok = new BButton(BRect(120, 60, 180, 80), "ok", "Ok", new BMessage('OkBt'));
	form->AddChild(ok);
	ok->MakeDefault(true);
	// The filter sits on this field alone. Once the focus is on "next", Enter is no longer
	// swallowed.
	field->AddFilter(new KeyFilter);
	field->MakeFocus(true);
	HeadlessWindow* layer = Start();

	layer->Key("a");
	layer->Key("\xc3\xa9");  // é, two bytes, not rewritten
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	std::vector<std::string> expected = {"field:KeyDown *", "field:KeyDown \xc3\xa9"};
	EXPECT_EQ(log.Entries(), expected) << "Enter was dropped, so the default button stayed up";

	log.Clear();
	// The filter changes the target, so "form" logs the key and "field" does not. The focus then
	// moves from "field" to "next", which was attached after it.
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"form:KeyDown \t"});
	EXPECT_EQ(FocusNow(), next) << "the parent's default KeyDown moved the focus on";

	log.Clear();
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"window:OkBt"})
		<< "Enter in an unfiltered view presses the default button";
}

TEST_F(WindowInput, KeyMessagesCarryTheirFields)
{
	Watchdog watchdog(20s);
	// Copies the fields out of the current message while KeyDown runs, because that message
	// belongs to the window only for the time of the handler. The test compares the copies later,
	// under the lock.
	struct FieldView : public BView {
		FieldView() : BView(BRect(0, 0, 49, 49), "fields", 0, B_NAVIGABLE) {}
		void KeyDown(const char*, int32) override
		{
			BMessage* message = Window()->CurrentMessage();
			bytes = message->FindString("bytes");
			key = message->FindInt32("key");
			modifiers = message->FindInt32("modifiers");
			rawChar = message->FindInt32("raw_char");
			when = message->FindInt64("when");
			// FindInt8 runs before i < 3 is tested, so a fourth byte would still be written, to
			// byte[3], but not counted. That is why the array has four places.
			for (int32 i = 0; message->FindInt8("byte", i, &byte[i]) == B_OK && i < 3; i++)
				count = i + 1;
		}
		std::string bytes;
		int32 key = 0, modifiers = 0, rawChar = 0, count = 0;
		int64 when = 0;
		int8 byte[4] = {};
	};
	FieldView* view = new FieldView;
	window->AddChild(view);
	view->MakeFocus(true);
	HeadlessWindow* layer = Start();
	layer->Key("\xe2\x82\xac", B_COMMAND_KEY | B_SHIFT_KEY, 26);  // €
	ASSERT_TRUE(layer->Sync());
	window->Lock();
	EXPECT_EQ(view->bytes, "\xe2\x82\xac");
	EXPECT_EQ(view->count, 3);
	// The cast is needed because int8 is signed: 0xe2 is stored as -30 and would not equal 226.
	EXPECT_EQ((uint8)view->byte[0], 0xe2);
	EXPECT_EQ((uint8)view->byte[2], 0xac);
	EXPECT_EQ(view->key, 26);
	EXPECT_EQ(view->modifiers, (int32)(B_COMMAND_KEY | B_SHIFT_KEY));
	// For a character of several bytes, raw_char is the first byte, not the code point.
	EXPECT_EQ(view->rawChar, 0xe2);
	EXPECT_GT(view->when, 0);
	window->Unlock();
}

TEST_F(WindowInput, TabVisitsNavigableViewsInAttachmentOrder)
{
	Watchdog watchdog(20s);
	BView* a = new LoggingView(BRect(0, 0, 9, 9), "a", &log);
	// B_NAVIGABLE_JUMP makes the box the start of a group for Command+Tab. It lacks B_NAVIGABLE,
	// so Tab goes to its children and does not stop at the box.
	BView* box = new BView(BRect(0, 20, 99, 99), "box", 0, B_NAVIGABLE_JUMP);
	BView* b = new LoggingView(BRect(0, 0, 9, 9), "b", &log);
	BView* c = new LoggingView(BRect(20, 0, 29, 9), "c", &log);
	BView* plain = new LoggingView(BRect(120, 0, 129, 9), "plain", &log, B_WILL_DRAW);
	BView* hidden = new LoggingView(BRect(140, 0, 149, 9), "hidden", &log);
	BView* d = new LoggingView(BRect(160, 0, 169, 9), "d", &log);
	window->AddChild(a);
	box->AddChild(b);
	box->AddChild(c);
	window->AddChild(box);
	window->AddChild(plain);
	window->AddChild(hidden);
	window->AddChild(d);
	// "hidden" is navigable but not visible, and "plain" is visible but not navigable; Tab must
	// pass over both on its way from "c" to "d".
	hidden->Hide();
	HeadlessWindow* layer = Start();

	struct Step {
		const char* key;
		uint32 modifiers;
		BView* focus;
	};
	// Each step starts from the focus the last one left. With no focus at first, Tab goes to "a";
	// after "d" it wraps to "a", and Shift+Tab wraps back from "a" to "d".
	const Step steps[] = {
		{"\t", 0, a}, {"\t", 0, b}, {"\t", 0, c}, {"\t", 0, d}, {"\t", 0, a},
		{"\t", B_SHIFT_KEY, d}, {"\t", B_SHIFT_KEY, c},
		{"\t", B_COMMAND_KEY, d},  // out of the box's group at once
	};
	for (const Step& step : steps) {
		layer->Key(step.key, step.modifiers);
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(FocusNow(), step.focus) << "after Tab to " << step.focus->Name();
	}
	window->Lock();
	d->MakeFocus(false);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	window->Unlock();
}

TEST_F(WindowInput, PulsesReachOnlyViewsThatAskForThem)
{
	Watchdog watchdog(20s);
	// In microseconds, so one pulse every 20 ms.
	const bigtime_t rate = 20000;
	struct PulseView : public BView {
		PulseView(std::atomic<int>* count, bigtime_t* first)
			: BView(BRect(0, 0, 9, 9), "pulse", 0, B_PULSE_NEEDED),
			  count(count),
			  first(first)
		{
		}
		void Pulse() override
		{
			// The old count is 0 only for the first pulse, so later pulses leave its time alone.
			// The plain variable is read by the test only after three pulses, when the first call
			// has returned; the counter is atomic because the test polls it meanwhile.
			if ((*count)++ == 0)
				*first = system_time();
		}
		std::atomic<int>* count;
		bigtime_t* first;
	};
	std::atomic<int> pulses{0};
	bigtime_t first = 0;
	window->AddChild(new PulseView(&pulses, &first));
	window->AddChild(new LoggingView(BRect(20, 0, 29, 9), "quiet", &log, B_WILL_DRAW));
	window->SetPulseRate(rate);
	EXPECT_EQ(window->PulseRate(), rate);
	// Taken before the window is shown, so time spent in Start can only lengthen the measured gap,
	// not shorten it.
	bigtime_t shown = system_time();
	HeadlessWindow* layer = Start();
	while (pulses < 3)
		snooze(1000);
	ASSERT_TRUE(layer->Sync());
	EXPECT_GE(first - shown, rate) << "the first pulse comes one period after Show";
	EXPECT_TRUE(log.Entries().empty()) << "no pulse for a view without B_PULSE_NEEDED";
}

TEST_F(WindowInput, CloseBoxAsksQuitRequested)
{
	Watchdog watchdog(20s);
	HeadlessWindow* layer = Start();
	layer->CloseBox();
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"window:QuitRequested"});
	EXPECT_FALSE(window->IsHidden()) << "a refused close leaves the window open";
}

// Ctrl+W takes the close box's way; the same letter with other modifiers,
// or none, is a key like any other.
TEST_F(WindowInput, CtrlWAsksQuitRequestedAsTheCloseBoxDoes)
{
	Watchdog watchdog(20s);
	struct KeyCase {
		const char* bytes;
		uint32 modifiers;
		bool closes;
	};
	// Caps Lock does not count as a modifier, so "W" with it still closes, while Shift makes it
	// another key. The window has no views, so a key that does not close leaves the log empty.
	const KeyCase cases[] = {
		{"w", B_COMMAND_KEY, true},
		{"W", B_COMMAND_KEY | B_CAPS_LOCK, true},
		{"w", 0, false},
		{"w", B_COMMAND_KEY | B_SHIFT_KEY, false},
		{"w", B_OPTION_KEY, false},
		{"e", B_COMMAND_KEY, false},
	};
	HeadlessWindow* layer = Start();
	for (const KeyCase& key : cases) {
		log.Clear();
		layer->Key(key.bytes, key.modifiers);
		ASSERT_TRUE(layer->Sync());
		std::vector<std::string> expected;
		if (key.closes)
			expected.push_back("window:QuitRequested");
		EXPECT_EQ(log.Entries(), expected) << key.bytes << " with modifiers " << key.modifiers;
	}
}

TEST_F(WindowInput, UserResizeKeepsToSizeLimits)
{
	Watchdog watchdog(20s);
	BView* list = new BView(BRect(5, 25, 195, 180), "list", B_FOLLOW_TOP_BOTTOM, 0);
	window->AddChild(list);
	// Width is fixed at 199 and height may run from 150 to 300.
	window->SetSizeLimits(199, 199, 150, 300);
	HeadlessWindow* layer = Start();
	layer->Resize(400, 600);
	ASSERT_TRUE(layer->Sync());
	window->Lock();
	// The request for 400 by 600 is cut to the limits. The list keeps its gap of 199 - 180 = 19 to
	// the bottom edge, so its bottom moves to 300 - 19 = 281; its width stays.
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 300));
	EXPECT_EQ(list->Frame(), BRect(5, 25, 195, 281));
	window->Unlock();
	// The layer counts pixels, one more than the difference of the inclusive coordinates.
	EXPECT_EQ(layer->Width(), 200);
	EXPECT_EQ(layer->Height(), 301);
}

class ClosingView : public BView {
public:
	ClosingView() : BView(BRect(0, 0, 49, 49), "closer", 0, B_WILL_DRAW) {}
	void MouseDown(BPoint) override
	{
		Window()->Quit();
		Invalidate();  // still safe: the window goes once the handler returns
	}
};

// Uses no fixture, since this window ends itself and TearDown would quit it a second time.
TEST(WindowLifetime, AHandlerThatClosesItsWindow)
{
	Watchdog watchdog(20s);
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "closing", B_TITLED_WINDOW, 0);
	window->AddChild(new ClosingView);
	// Made while the window exists. The messenger can be asked later whether its target is gone,
	// when the window pointer must no longer be used.
	BMessenger messenger(window);
	window->Show();
	HeadlessWindow* layer = HeadlessLayer(window);
	ASSERT_TRUE(layer->Sync());
	// Both clicks are queued before the first is served (the test holds the
	// window's lock); the second must be dropped, not served by a window
	// that is gone.
	ASSERT_TRUE(window->Lock());
	layer->MouseDown(BPoint(10, 10));
	layer->MouseDown(BPoint(11, 11));
	window->Unlock();
	while (messenger.IsValid())
		snooze(1000);
	EXPECT_NE(messenger.SendMessage(B_PULSE), B_OK);
}

}  // namespace
