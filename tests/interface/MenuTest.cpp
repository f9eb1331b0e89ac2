// Menus: a menu bar's items reach the window with "index"; a pop-up menu's
// Go waits for a choice made in its own window.
#include "EventLog.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>

#include <headless/HeadlessBackend.h>

#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;
using pelk::test::Watchdog;

namespace {

const bigtime_t kWait = 10000000;

BPoint Centre(BRect rect)
{
	return BPoint(std::floor((rect.left + rect.right) / 2), std::floor((rect.top + rect.bottom) / 2));
}

class MenuWindowTarget : public BWindow {
public:
	MenuWindowTarget(EventLog* log)
		:
		BWindow(BRect(100, 100, 299, 299), "menus", B_TITLED_WINDOW, 0),
		fLog(log)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		void* source = nullptr;
		message->FindPointer("source", &source);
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
	window->Lock();
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 199, 20), "menu");
	BMenu* file = new BMenu("File", B_ITEMS_IN_COLUMN);
	file->AddItem(new BMenuItem("Check Now", new BMessage('FlMn')));
	file->AddItem(new BMenuItem("Quit", new BMessage('FlMn')));
	bar->AddItem(file);
	window->AddChild(bar);
	BRect title = bar->ItemAt(0)->Frame();
	window->Show();
	window->Unlock();
	HeadlessWindow* layer = HeadlessLayer(window);
	ASSERT_TRUE(layer->Sync());

	for (int32 index : {1, 0}) {
		log.Clear();
		layer->Click(Centre(title));
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		EXPECT_EQ(popup->Title(), "File");
		ASSERT_TRUE(popup->Sync());
		popup->Click(Centre(file->ItemAt(index)->Frame()));
		ASSERT_TRUE(layer->Sync());
		// The pop-up's window goes in its own thread; the next click must
		// not find it still there.
		while (HeadlessBackend::Get()->WaitForPopup(0) != nullptr)
			snooze(1000);
		EXPECT_EQ(log.Entries(), std::vector<std::string>{std::to_string('FlMn') + " index "
			+ std::to_string(index) + " " + file->ItemAt(index)->Label()});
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
	layer->Key("K", B_COMMAND_KEY);
	layer->Key("K");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(),
		std::vector<std::string>{std::to_string('FlMn') + " index 0 Check Now"});
	QuitWindow(window);
}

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
	template <class User>
	BMenuItem* GoWith(User user)
	{
		std::thread other([&] {
			HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
			ASSERT_NE(popup, nullptr);
			ASSERT_TRUE(popup->Sync());
			user(popup);
		});
		BMenuItem* chosen = menu->Go(BPoint(300, 200));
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
	layer->MouseDown(BPoint(5, 5));
	HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
	ASSERT_NE(popup, nullptr);
	ASSERT_TRUE(popup->Sync());
	popup->Click(Centre(menu->ItemAt(2)->Frame()));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"Bugger"});
	QuitWindow(window);
}

}  // namespace
