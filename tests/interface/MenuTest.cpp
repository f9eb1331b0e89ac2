// Menus: a menu bar's items reach the window with "index"; a pop-up menu's
// Go waits for a choice made in its own window.
#include "EventLog.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <Font.h>
#include <InterfaceDefs.h>

#include <headless/HeadlessBackend.h>

#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;
using pelk::test::Watchdog;

namespace {

// Microseconds, so ten seconds. It is shorter than the 30 seconds given to the watchdogs here, so
// a pop-up that fails to appear can be reported by its own assertion first.
const bigtime_t kWait = 10000000;

// Rounds down to a whole pixel, because the result is used as a click position: (0, 0, 199, 20)
// gives (99.5, 10) and so (99, 10).
BPoint
Centre(BRect rect)
{
	return BPoint(std::floor((rect.left + rect.right) / 2),
		std::floor((rect.top + rect.bottom) / 2));
}

// Turns what arrives at the window into text in a log that it does not own. The log has to outlive
// the window, so the tests quit the window before their log goes out of scope.
class MenuWindowTarget : public BWindow {
public:
	MenuWindowTarget(EventLog* log)
		: BWindow(BRect(100, 100, 299, 299), "menus", B_TITLED_WINDOW, 0),
		  fLog(log)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		void* source = nullptr;
		message->FindPointer("source", &source);
		// Joins the command as a number, the index and the label of the item that "source" points
		// at, ending for example in " index 1 Quit". One string comparison then checks all three.
		fLog->Add(std::to_string(message->what) + " index "
			+ std::to_string(message->FindInt32("index")) + " "
			+ static_cast<BMenuItem*>(source)->Label());
	}

private:
	EventLog* fLog;
};

TEST(MenuBarTest, ChosenItemsReachTheWindowWithTheirIndex)
{
	Watchdog watchdog(30s);
	EventLog log;
	MenuWindowTarget* window = new MenuWindowTarget(&log);
	// Held until after Show, so the window's thread cannot work on the view tree while the bar is
	// being built and its title's frame is read.
	window->Lock();
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 199, 20), "menu");
	BMenu* file = new BMenu("File", B_ITEMS_IN_COLUMN);
	file->AddItem(new BMenuItem("Check Now", new BMessage('FlMn')));
	file->AddItem(new BMenuItem("Quit", new BMessage('FlMn')));
	bar->AddItem(file);
	window->AddChild(bar);
	// The bar starts at (0, 0) in the window, so this frame also serves as window coordinates for
	// the clicks below.
	BRect title = bar->ItemAt(0)->Frame();
	window->Show();
	window->Unlock();
	HeadlessWindow* layer = HeadlessLayer(window);
	ASSERT_TRUE(layer->Sync());

	// Index 1 comes first, so an index stuck at 0 would fail at once. The second round shows that
	// the same menu opens again after a choice.
	for (int32 index : {1, 0}) {
		log.Clear();
		layer->Click(Centre(title));
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		EXPECT_EQ(popup->Title(), "File");
		ASSERT_TRUE(popup->Sync());
		popup->Click(Centre(file->ItemAt(index)->Frame()));
		// Syncs the menu bar's window, not the pop-up: the choice is delivered as a message to
		// that window, and the log may be read only once it has been handled.
		ASSERT_TRUE(layer->Sync());
		// The pop-up's window goes in its own thread; the next click must
		// not find it still there.
		while (HeadlessBackend::Get()->WaitForPopup(0) != nullptr)
			snooze(1000);
		// Both items carry the same command, so only the index and the label tell which one was
		// chosen.
		EXPECT_EQ(log.Entries(),
			std::vector<std::string>{std::to_string('FlMn') + " index " + std::to_string(index)
				+ " " + file->ItemAt(index)->Label()});
	}
	QuitWindow(window);
}

TEST(MenuBarTest, ShortcutsInvokeWithoutOpeningTheMenu)
{
	Watchdog watchdog(30s);
	EventLog log;
	MenuWindowTarget* window = new MenuWindowTarget(&log);
	window->Lock();
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 199, 20), "menu");
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("Check Now", new BMessage('FlMn'), 'K'));
	bar->AddItem(file);
	window->AddChild(bar);
	window->Show();
	window->Unlock();
	HeadlessWindow* layer = HeadlessLayer(window);
	// The same key goes in twice, with and without the command modifier. The single expected entry
	// shows that the plain key invokes nothing.
	layer->Key("K", B_COMMAND_KEY);
	layer->Key("K");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(),
		std::vector<std::string>{std::to_string('FlMn') + " index 0 Check Now"});
	QuitWindow(window);
}

// A window with the menus "File" (Check Now, Quit with Ctrl+Q) and "Edit"
// (Copy), driven from the keyboard.
class KeyboardMenus : public testing::Test {
protected:
	// Leaves the window shown and synced, with no menu open. Only "File" is kept in a field, since
	// a test needs the frames of its items. If the assertion at the end fails, googletest skips
	// the test body but still runs TearDown.
	void SetUp() override
	{
		window = new MenuWindowTarget(&log);
		window->Lock();
		BMenuBar* bar = new BMenuBar(BRect(0, 0, 199, 20), "menu");
		file = new BMenu("File");
		file->AddItem(new BMenuItem("Check Now", new BMessage('FlMn')));
		file->AddItem(new BMenuItem("Quit", new BMessage('FlMn'), 'Q'));
		bar->AddItem(file);
		BMenu* edit = new BMenu("Edit");
		edit->AddItem(new BMenuItem("Copy", new BMessage('EdMn')));
		bar->AddItem(edit);
		window->AddChild(bar);
		window->Show();
		window->Unlock();
		layer = HeadlessLayer(window);
		ASSERT_TRUE(layer->Sync());
	}
	void TearDown() override { QuitWindow(window); }

	// The open menu's window once it shows that menu, drawn.
	static HeadlessWindow* OpenMenu(const char* title)
	{
		// Matches the title as well as the kind: when a key moves from one menu to the next, the
		// old pop-up may still be around and must not be taken for the new one.
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForWindow(
			[&](HeadlessWindow* shown) { return shown->IsPopup() && shown->Title() == title; },
			kWait);
		if (popup != nullptr) {
			EXPECT_TRUE(popup->Sync());
		}
		return popup;
	}

	// The byte 0x10 is shared by the function keys; the key code in the last argument is what
	// makes this F10.
	static void PressF10(HeadlessWindow* target) { target->Key("\x10", 0, B_F10_KEY); }

	EventLog log;
	MenuWindowTarget* window;
	HeadlessWindow* layer;
	BMenu* file;
};

struct KeyboardCase {
	const char* name;
	// The keys pressed in the open menu, a menu's title after a key that
	// goes over to that menu.
	std::vector<std::string> keys;
	std::string chosen;  // empty: dismissed
};

// Adds the table's parameter to the KeyboardMenus fixture, so each row starts with a fresh window
// and an empty log.
class KeyboardMenuChoice : public KeyboardMenus,
						   public testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardMenuChoice, F10OpensTheFirstMenuAndTheArrowsMove)
{
	Watchdog watchdog(30s);
	PressF10(layer);
	HeadlessWindow* popup = OpenMenu("File");
	ASSERT_NE(popup, nullptr);
	for (const std::string& key : GetParam().keys) {
		// A string longer than one byte is a title, not a key. It is not pressed: the loop waits
		// for that menu and sends the following keys to its window. With "\x1d", "Edit", "\x1f",
		// "\n" the right arrow goes to File's pop-up, the down arrow and Enter to Edit's.
		if (key.size() > 1) {
			popup = OpenMenu(key.c_str());
			ASSERT_NE(popup, nullptr) << key;
			continue;
		}
		popup->Key(key.c_str());
	}
	ASSERT_TRUE(layer->Sync());
	std::vector<std::string> expected;
	// A dismissed menu must leave the log empty, so nothing is added for an empty `chosen`.
	if (!GetParam().chosen.empty())
		expected.push_back(GetParam().chosen);
	EXPECT_EQ(log.Entries(), expected);
	// The menu's window goes in its own thread, after the choice is reported.
	bigtime_t deadline = system_time() + kWait;
	// Bounded by a deadline so that a menu that stays open fails the check below with its message,
	// not by running into the watchdog.
	while (HeadlessBackend::Get()->WaitForPopup(0) != nullptr && system_time() < deadline)
		snooze(1000);
	EXPECT_EQ(HeadlessBackend::Get()->WaitForPopup(0), nullptr) << "a menu stayed open";
}

// These have the form that MenuWindowTarget logs. The index counts within one menu, which is why
// Copy in "Edit" is 0 again.
const std::string kCheckNow = std::to_string('FlMn') + " index 0 Check Now";
const std::string kQuit = std::to_string('FlMn') + " index 1 Quit";
const std::string kCopy = std::to_string('EdMn') + " index 0 Copy";

// The bytes are left 0x1c, right 0x1d, up 0x1e, down 0x1f and Escape 0x1b. A menu opens with
// nothing highlighted, so the first down lands on item 0 and the first up on the last item. Left
// from "File" wraps round to "Edit". Enter without a highlight chooses nothing and leaves the menu
// open for the Escape after it. The lambda uses `name` as the test's name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardMenuChoice,
	testing::Values(KeyboardCase{"DownEnter", {"\x1f", "\n"}, kCheckNow},
		KeyboardCase{"DownDownEnter", {"\x1f", "\x1f", "\n"}, kQuit},
		KeyboardCase{"UpEnterIsTheLast", {"\x1e", "\n"}, kQuit},
		KeyboardCase{"RightToEdit", {"\x1d", "Edit", "\x1f", "\n"}, kCopy},
		KeyboardCase{"LeftRoundTheEnd", {"\x1c", "Edit", "\x1f", "\n"}, kCopy},
		KeyboardCase{"EnterWithNothingHighlighted", {"\n", "\x1b"}, ""},
		KeyboardCase{"Escape", {"\x1f", "\x1b"}, ""}),
	[](const testing::TestParamInfo<KeyboardCase>& info) { return info.param.name; });

TEST_F(KeyboardMenus, OtherFunctionKeysOpenNoMenu)
{
	Watchdog watchdog(30s);
	// Sends the same byte as PressF10, so only the key code can keep the menu shut.
	layer->Key("\x10", 0, B_F9_KEY);
	layer->Key("\x10", 0, B_F11_KEY);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(HeadlessBackend::Get()->WaitForPopup(0), nullptr);
}

// "Ctrl+Q" stands at the right of its item, in the item's text colour;
// the item without a shortcut has nothing there.
TEST_F(KeyboardMenus, TheShortcutShowsAtTheItemsRight)
{
	Watchdog watchdog(30s);
	PressF10(layer);
	HeadlessWindow* popup = OpenMenu("File");
	ASSERT_NE(popup, nullptr);
	BRect quit = file->ItemAt(1)->Frame();
	BRect checkNow = file->ItemAt(0)->Frame();
	float width = be_plain_font->StringWidth("Ctrl+Q");
	// Measured with "Check Now", the longer label, although the shortcut belongs to "Quit": the
	// shortcut has to clear the widest label in the menu, not just its own.
	float labelEnd = quit.left + 14 + be_plain_font->StringWidth("Check Now");
	EXPECT_GT(quit.right - 8 - width, labelEnd) << "the shortcut runs into the labels";
	// Counts dark pixels in a strip as wide as "Ctrl+Q" that ends 8 short of the row's right edge.
	// Dark means that the three channels add up to less than 300 of 765: black gives 0 and counts,
	// a light grey of 216 gives 648 and does not.
	auto darkPixels = [&](BRect row) {
		int dark = 0;
		for (int x = (int)(row.right - 8 - width); x <= (int)(row.right - 8); x++) {
			for (int y = (int)row.top; y <= (int)row.bottom; y++) {
				rgb_color pixel = popup->PixelAt(x, y);
				dark += pixel.red + pixel.green + pixel.blue < 300;
			}
		}
		return dark;
	};
	// The same strip is tested in both rows, so the zero for "Check Now" shows that the dark
	// pixels here come from the shortcut and not from a background or border.
	EXPECT_GT(darkPixels(quit), 10);
	EXPECT_EQ(darkPixels(checkNow), 0);
	popup->SaveImage("menu-shortcut.png");
	popup->Key("\x1b");
	ASSERT_TRUE(layer->Sync());
	while (HeadlessBackend::Get()->WaitForPopup(0) != nullptr)
		snooze(1000);
}

// Owns a pop-up menu that is reused by several Go calls within a test and deleted in TearDown, so
// Go must leave the menu itself alive.
class PopUpFixture : public testing::Test {
protected:
	void SetUp() override
	{
		menu = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
		for (const char* label : {"Quarvel", "Lumo's BeOS Software", "Bugger", "BeNews", "Be, Inc"})
			menu->AddItem(new BMenuItem(label, new BMessage('Link')));
	}
	void TearDown() override { delete menu; }

	// Runs Go on this thread while `user` acts on the pop-up from another.
	template <class User> BMenuItem* GoWith(User user)
	{
		// Has to start before Go, which blocks this thread until the menu is chosen from or
		// dismissed. A failing ASSERT in here leaves only this lambda, not the test.
		std::thread other([&] {
			HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
			ASSERT_NE(popup, nullptr);
			ASSERT_TRUE(popup->Sync());
			user(popup);
		});
		BMenuItem* chosen = menu->Go(BPoint(300, 200));
		// The thread uses `user` by reference, so it must have ended before this call returns.
		other.join();
		// The pop-up's window goes in its own thread after Go has returned;
		// the next Go must not find it still there.
		while (HeadlessBackend::Get()->WaitForPopup(0) != nullptr)
			snooze(1000);
		return chosen;
	}

	BPopUpMenu* menu;
};

TEST_F(PopUpFixture, GoReturnsTheClickedItemAndMarksIt)
{
	Watchdog watchdog(30s);
	BRect frame = menu->ItemAt(4)->Frame();
	BMenuItem* chosen = GoWith([&](HeadlessWindow* popup) { popup->Click(Centre(frame)); });
	ASSERT_NE(chosen, nullptr);
	EXPECT_STREQ(chosen->Label(), "Be, Inc");
	EXPECT_EQ(chosen->Command(), (uint32)'Link');
	EXPECT_TRUE(chosen->IsMarked()) << "radio mode";
	EXPECT_EQ(menu->Window(), nullptr) << "the menu left its window";
}

TEST_F(PopUpFixture, GoReturnsNullWhenDismissed)
{
	Watchdog watchdog(30s);
	struct Dismissal {
		const char* how;
		void (*act)(HeadlessWindow*);
	};
	// The lambdas capture nothing and so convert to plain function pointers. (-20, -20) is in the
	// pop-up's own coordinates, above and to the left of its window.
	const Dismissal ways[] = {
		{"click outside", [](HeadlessWindow* popup) { popup->Click(BPoint(-20, -20)); }},
		{"Escape", [](HeadlessWindow* popup) { popup->Key("\x1b"); }},
		{"close", [](HeadlessWindow* popup) { popup->CloseBox(); }},
	};
	for (const Dismissal& way : ways)
		EXPECT_EQ(GoWith(way.act), nullptr) << way.how;
}

TEST_F(PopUpFixture, ReleaseWhereItOpenedKeepsItOpen)
{
	Watchdog watchdog(30s);
	BMenuItem* chosen = GoWith([&](HeadlessWindow* popup) {
		// If this release chose an item or closed the menu, the keys after it could not lead to
		// the second item.
		popup->MouseUp(BPoint(0, 0));  // the press that opened the menu ends
		ASSERT_TRUE(popup->Sync());
		popup->Key("\x1f");  // down: first item
		popup->Key("\x1f");
		popup->Key("\n");
	});
	ASSERT_NE(chosen, nullptr);
	EXPECT_STREQ(chosen->Label(), "Lumo's BeOS Software");
}

// The badge's case: Go called by a window's handler, the window's thread
// blocked in it; the window keeps drawing and takes its next message after.
TEST_F(PopUpFixture, GoFromAWindowThread)
{
	Watchdog watchdog(30s);
	EventLog log;
	BWindow* window = new BWindow(BRect(100, 100, 299, 299), "badge", B_TITLED_WINDOW, 0);
	window->AddChild(new MenuOpener(BRect(0, 0, 49, 14), "QRV", menu, &log));
	window->Show();
	HeadlessWindow* layer = HeadlessLayer(window);
	ASSERT_TRUE(layer->Sync());
	// Only the press is sent. Its handler sits in Go from here on, so the test thread is the one
	// that finds the pop-up and clicks in it.
	layer->MouseDown(BPoint(5, 5));
	HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
	ASSERT_NE(popup, nullptr);
	ASSERT_TRUE(popup->Sync());
	popup->Click(Centre(menu->ItemAt(2)->Frame()));
	// Waits until the window's thread is out of Go and has finished the press, and so has written
	// the label to the log.
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"Bugger"});
	// The window goes before TearDown deletes the menu that its view was given.
	QuitWindow(window);
}

}  // namespace
