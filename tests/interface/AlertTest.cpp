// BAlert::Go waits for a button, from the main thread before any window
// runs (the settings alerts) as from a window's thread.
#include "EventLog.h"

#include <Alert.h>
#include <Button.h>
#include <OS.h>

#include <headless/HeadlessBackend.h>

#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using pelk::test::Watchdog;

namespace {

// Ten seconds, in microseconds. It is shorter than the 30 s of the watchdogs, so a window that
// does not appear is reported before they run out.
const bigtime_t kWait = 10000000;

// The centre of the alert's button with this label, in window coordinates.
BPoint
ButtonCentre(HeadlessWindow* layer, BAlert* alert, const char* label)
{
	EXPECT_TRUE(layer->Sync());
	// Stays so when no button has the label. The point lies outside the window, so a click there
	// presses nothing.
	BPoint centre(-1, -1);
	// This is called from the thread that plays the user, while the alert runs in another, so its
	// views may be read only under its lock.
	alert->Lock();
	for (int32 i = 0; BView* child = alert->ChildAt(i); i++) {
		BButton* button = dynamic_cast<BButton*>(child);
		if (button != nullptr && strcmp(button->Label(), label) == 0) {
			BRect frame = button->Frame();
			centre = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
		}
	}
	alert->Unlock();
	return centre;
}

// The alert as drawn, for a person to look at: test-output/ in the build.
void
SaveScreenshot(HeadlessWindow* layer, const std::string& name)
{
	// Without the variable the picture goes below the current folder.
	const char* binary = std::getenv("PELK_BINARY_DIR");
	std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-output";
	std::filesystem::create_directories(folder);
	EXPECT_EQ(layer->SaveImage((folder / name).string().c_str()), B_OK);
}

// One row of the table: an alert with up to three buttons (nullptr for those it lacks), what the
// user does to it, and the index from 0 that Go() must return. act runs on the user's thread while
// Go() waits.
struct AlertCase {
	const char* name;
	const char* buttons[3];
	std::function<void(HeadlessWindow*, BAlert*)> act;
	int32 expected;
	// A button shortcut set before Go, when shortcutButton is not -1.
	int32 shortcutButton = -1;
	char shortcutKey = 0;
};

class AlertGo : public testing::TestWithParam<AlertCase> {};

// Go() blocks its caller until a button is pressed, so a second thread plays the user: it waits
// for the alert's window, saves its picture and then acts.
TEST_P(AlertGo, ReturnsThePressedButton)
{
	Watchdog watchdog(30s);
	// On an unattended display Go() would answer with the default button at once, and no click or
	// key would be tried.
	HeadlessBackend::Get()->SetAttended(true);  // the test answers the alerts
	const AlertCase& c = GetParam();
	std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
	// The name ends in "/case3" for the fourth row, which gives "3" and the picture "alert-3.png".
	std::string index = name.substr(name.rfind("case") + 4);
	BAlert* alert = new BAlert("", "File load error", c.buttons[0], c.buttons[1], c.buttons[2],
		B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Set before the user's thread starts, so the key already works when the first input arrives.
	if (c.shortcutButton >= 0)
		alert->SetShortcut(c.shortcutButton, c.shortcutKey);
	std::thread user([&] {
		HeadlessWindow* layer = HeadlessBackend::Get()->WaitForWindow(
			[](HeadlessWindow* w) { return !w->IsPopup(); }, kWait);
		// A failed assertion here ends only this thread's function. Go() would still wait, and the
		// watchdog has to end the test.
		ASSERT_NE(layer, nullptr);
		ASSERT_TRUE(layer->Sync());
		SaveScreenshot(layer, "alert-" + index + ".png");
		c.act(layer, alert);
	});
	EXPECT_EQ(alert->Go(), c.expected) << c.name;
	// The thread uses locals of this test by reference, so it must end before they go.
	user.join();
}

// The rows' positions become the test names and picture numbers, so a row put in the middle
// renumbers those after it.
const AlertCase kAlertCases[] = {
	{"click the only button", {"ok", nullptr, nullptr},
		[](HeadlessWindow* l, BAlert* a) { l->Click(ButtonCentre(l, a, "ok")); }, 0},
	{"Enter presses the last", {"Cancel", "Save", nullptr},
		[](HeadlessWindow* l, BAlert*) { l->Key("\n"); }, 1},
	{"Escape presses the first", {"Cancel", "Maybe", "Save"},
		[](HeadlessWindow* l, BAlert*) { l->Key("\x1b"); }, 0},
	{"click the middle one", {"Cancel", "Maybe", "Save"},
		[](HeadlessWindow* l, BAlert* a) { l->Click(ButtonCentre(l, a, "Maybe")); }, 1},
	{"Escape with one button does nothing, Enter does", {"fuck", nullptr, nullptr},
		[](HeadlessWindow* l, BAlert*) {
			l->Key("\x1b");
			l->Key("\n");
		},
		0},
	// A trust question: the default is the safe last button, and Escape,
	// given to that button as its shortcut, no longer presses the first.
	{"Escape as the default's shortcut", {"Trust", "Cancel", nullptr},
		[](HeadlessWindow* l, BAlert*) { l->Key("\x1b"); }, 1, 1, B_ESCAPE},
	{"Enter still presses the default", {"Trust", "Cancel", nullptr},
		[](HeadlessWindow* l, BAlert*) { l->Key("\n"); }, 1, 1, B_ESCAPE},
	{"a click still presses the first", {"Trust", "Cancel", nullptr},
		[](HeadlessWindow* l, BAlert* a) { l->Click(ButtonCentre(l, a, "Trust")); }, 0, 1,
		B_ESCAPE},
	{"a letter shortcut presses its button", {"Cancel", "Maybe", "Save"},
		[](HeadlessWindow* l, BAlert*) {
			// No button has "x", so the alert must stay open until "m" presses the middle button,
			// index 1.
			l->Key("x");
			l->Key("m");
		},
		1, 1, 'm'},
	{"another key does nothing", {"Trust", "Cancel", nullptr},
		[](HeadlessWindow* l, BAlert*) {
			// The shortcut is the capital "T". Had the small one pressed "Trust", Go() would
			// return 0 and not the 1 that Enter gives.
			l->Key("t");
			l->Key(" ");
			l->Key("\n");
		},
		1, 0, 'T'},
};

INSTANTIATE_TEST_SUITE_P(Table, AlertGo, testing::ValuesIn(kAlertCases),
	[](const testing::TestParamInfo<AlertCase>& info) {
		// GoogleTest allows only letters, digits and underscores here, so the row's own name,
		// which has blanks, is shown on failure instead.
		return "case" + std::to_string(info.index);
	});

TEST(AlertShortcut, IsKeptPerButton)
{
	BAlert* alert = new BAlert("", "Trust?", "Trust", "Cancel");
	alert->SetShortcut(1, B_ESCAPE);
	// There is no button 3: the call must do no harm, and reading it back gives 0, as for a button
	// without a shortcut.
	alert->SetShortcut(3, 'x');
	EXPECT_EQ(alert->Shortcut(0), 0);
	EXPECT_EQ(alert->Shortcut(1), B_ESCAPE);
	EXPECT_EQ(alert->Shortcut(3), 0);
	// A key of 0 takes the shortcut away again.
	alert->SetShortcut(1, 0);
	EXPECT_EQ(alert->Shortcut(1), 0);
	// Go() never ran for this alert, so the test ends it itself. Quit() must be called with the
	// window locked.
	alert->Lock();
	alert->Quit();
}

TEST(AlertLayout, TextAndButtonsFitTheWindow)
{
	Watchdog watchdog(30s);
	BAlert* alert = new BAlert("", "File Error", "fuck");
	alert->Lock();
	BRect bounds = alert->Bounds();
	// A short text must not shrink the alert below this width.
	EXPECT_GE(bounds.Width(), 300);
	int32 buttons = 0;
	for (int32 i = 0; BView* child = alert->ChildAt(i); i++) {
		EXPECT_TRUE(bounds.Contains(child->Frame())) << child->Name();
		if (BButton* button = dynamic_cast<BButton*>(child)) {
			buttons++;
			// A single button is also the last one, and so the default that Enter presses.
			EXPECT_TRUE(button->IsDefault());
		}
	}
	EXPECT_EQ(buttons, 1);
	alert->Quit();
}

}  // namespace
