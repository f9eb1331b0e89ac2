// Menu fields: the marked item shows in the field; the menu opens below it
// from a click or, once Tab has brought the focus there, from the keyboard;
// the chosen item is marked and its message reaches the window. Pop-up menus
// in radio mode keep one item marked and name their superitem after it.
#include "EventLog.h"

#include <Button.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>

#include <headless/HeadlessBackend.h>

#include <HeadlessTestWindow.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace std::chrono_literals;
using pelk::test::darkPixels;
using pelk::test::RecordingWindow;
using pelk::test::Watchdog;

namespace {

const bigtime_t kWait = 10000000;
const uint32 kChosen = 'Secu';

BPoint
Centre(BRect rect)
{
	return BPoint(std::floor((rect.left + rect.right) / 2),
		std::floor((rect.top + rect.bottom) / 2));
}

// A window with a button, the field "Security" (TLS marked) and a button.
class MenuFieldTest : public testing::Test {
protected:
	void SetUp() override
	{
		window = new RecordingWindow(BRect(100, 100, 299, 199), "fields", kChosen);
		window->Lock();
		menu = new BPopUpMenu("");
		for (const char* label : {"TLS", "STARTTLS", "None"})
			menu->AddItem(new BMenuItem(label, new BMessage(kChosen)));
		menu->ItemAt(0)->SetMarked(true);
		before = new BButton(BRect(5, 5, 80, 25), "before", "Before", new BMessage('Befr'));
		field = new BMenuField(kFieldFrame, "security", "Security", menu);
		field->SetDivider(50);
		after = new BButton(BRect(5, 70, 80, 90), "after", "After", new BMessage('Aftr'));
		window->AddChild(before);
		window->AddChild(field);
		window->AddChild(after);
		layer = ShowUnlocked(window);
	}
	void TearDown() override
	{
		ASSERT_EQ(HeadlessBackend::Get()->WaitForPopup(0), nullptr) << "a menu was left open";
		QuitWindow(window);
	}

	// The pop-up that opened, ready for input.
	HeadlessWindow* Popup()
	{
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		EXPECT_NE(popup, nullptr);
		if (popup != nullptr) {
			EXPECT_TRUE(popup->Sync());
		}
		return popup;
	}

	// Waits until the menu's window has gone and the field's has settled.
	void Settle()
	{
		while (HeadlessBackend::Get()->WaitForPopup(0) != nullptr)
			snooze(1000);
		ASSERT_TRUE(layer->Sync());
	}

	std::string Marked()
	{
		window->Lock();
		BMenuItem* marked = menu->FindMarked();
		std::string label = marked != nullptr ? marked->Label() : "<none>";
		int32 count = 0;
		for (int32 i = 0; i < menu->CountItems(); i++)
			count += menu->ItemAt(i)->IsMarked();
		window->Unlock();
		EXPECT_LE(count, 1) << "radio mode marks one item";
		return label;
	}

	BView* Focus()
	{
		window->Lock();
		BView* focus = window->CurrentFocus();
		window->Unlock();
		return focus;
	}

	// Ink in the field's text, right of the divider and left of the arrow.
	int TextInk()
	{
		return darkPixels(layer,
			BRect(kFieldFrame.left + 52, kFieldFrame.top + 2, kFieldFrame.right - 14,
				kFieldFrame.bottom - 2));
	}

	// The single message the window received, with its "index" and "source".
	void ExpectChosen(int32 index)
	{
		std::vector<BMessage> got = window->Take();
		ASSERT_EQ(got.size(), 1u);
		EXPECT_EQ(got[0].what, kChosen);
		EXPECT_EQ(got[0].FindInt32("index"), index);
		void* source = nullptr;
		EXPECT_EQ(got[0].FindPointer("source", &source), B_OK);
		EXPECT_EQ(source, menu->ItemAt(index));
	}

	const BRect kFieldFrame{5, 40, 185, 60};
	RecordingWindow* window;
	BPopUpMenu* menu;
	BButton* before;
	BMenuField* field;
	BButton* after;
	HeadlessWindow* layer;
};

TEST_F(MenuFieldTest, AClickOpensTheMenuBelowAndTheChoiceIsMarkedShownAndSent)
{
	Watchdog watchdog(30s);
	int tlsInk = TextInk();
	EXPECT_GT(tlsInk, 0) << "the marked item shows";

	layer->Click(Centre(kFieldFrame));
	HeadlessWindow* popup = Popup();
	ASSERT_NE(popup, nullptr);
	BPoint below = layer->ScreenOrigin() + BPoint(kFieldFrame.left + 50, kFieldFrame.bottom + 1);
	EXPECT_EQ(popup->ScreenOrigin(), below);
	popup->Click(Centre(menu->ItemAt(1)->Frame()));
	Settle();
	ExpectChosen(1);
	EXPECT_EQ(Marked(), "STARTTLS");
	EXPECT_GT(TextInk(), tlsInk) << "the field shows the longer label now";

	// A click on the label, left of the divider, opens nothing.
	layer->Click(BPoint(kFieldFrame.left + 10, Centre(kFieldFrame).y));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(HeadlessBackend::Get()->WaitForPopup(0), nullptr);

	// Dismissed, the menu changes nothing and sends nothing.
	layer->Click(Centre(kFieldFrame));
	popup = Popup();
	ASSERT_NE(popup, nullptr);
	popup->Key("\x1b");
	Settle();
	EXPECT_TRUE(window->Take().empty());
	EXPECT_EQ(Marked(), "STARTTLS");
}

TEST_F(MenuFieldTest, TabReachesTheFieldAndTheKeyboardOpensIt)
{
	Watchdog watchdog(30s);
	layer->Key("\t");
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	ASSERT_EQ(Focus(), field) << "the field comes after the first button";

	struct Opening {
		const char* key;
		const char* choice;  // keys in the open menu
		int32 chosen;
		const char* marked;
	};
	const Opening openings[] = {
		{" ", "\x1f\x1f\x1f", 2, "None"},
		{"\x1f", "\x1f\x1e", -1, "None"},  // Escape below
		{"\x1e", "\x1f", 0, "TLS"},
	};
	for (const Opening& opening : openings) {
		SCOPED_TRACE(opening.marked);
		layer->Key(opening.key);
		HeadlessWindow* popup = Popup();
		ASSERT_NE(popup, nullptr);
		for (const char* key = opening.choice; *key; key++)
			popup->Key(std::string(1, *key).c_str());
		popup->Key(opening.chosen >= 0 ? "\n" : "\x1b");
		Settle();
		if (opening.chosen >= 0)
			ExpectChosen(opening.chosen);
		else
			EXPECT_TRUE(window->Take().empty());
		EXPECT_EQ(Marked(), opening.marked);
		EXPECT_EQ(Focus(), field) << "the focus stays on the field";
	}

	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), after);
	layer->Key("\t", B_SHIFT_KEY);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), field);
}

TEST_F(MenuFieldTest, ADisabledFieldIsPassedOverAndDoesNotOpen)
{
	Watchdog watchdog(30s);
	window->Lock();
	field->SetEnabled(false);
	window->Unlock();
	layer->Key("\t");
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), after);

	layer->Click(Centre(kFieldFrame));
	bool synced = layer->Sync(2000000);
	HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(0);
	EXPECT_EQ(popup, nullptr) << "a disabled field opened its menu";
	if (popup != nullptr) {
		popup->Key("\x1b");
		Settle();
	}
	EXPECT_TRUE(synced);

	window->Lock();
	field->SetEnabled(true);
	window->Unlock();
	layer->Key("\t", B_SHIFT_KEY);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), field) << "enabled again, it is navigable again";
}

// Marking from the program: the other item loses its mark and the field
// shows the new one at once.
TEST_F(MenuFieldTest, MarkingAnItemRedrawsTheField)
{
	Watchdog watchdog(30s);
	int tlsInk = TextInk();
	window->Lock();
	menu->ItemAt(1)->SetMarked(true);
	window->Unlock();
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Marked(), "STARTTLS");
	EXPECT_GT(TextInk(), tlsInk);
	window->Lock();
	menu->ItemAt(0)->SetMarked(true);
	window->Unlock();
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Marked(), "TLS");
	EXPECT_EQ(TextInk(), tlsInk);
}

TEST(PopUpMenuMarks, RadioModeAndLabelFromMarked)
{
	struct Case {
		bool radioMode, labelFromMarked;
		const char* superLabel;  // after marking "Two", then "One"
		int32 marked;            // items marked at the end
	};
	// clang-format off
	const Case cases[] = {
		{true, true, "One", 1},
		{true, false, "Pick", 1},
		{false, false, "Pick", 2},
		{false, true, "One", 1},  // a label from the marked item needs radio mode
	};
	// clang-format on
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.radioMode) + std::to_string(c.labelFromMarked));
		BPopUpMenu* menu = new BPopUpMenu("Pick", c.radioMode, c.labelFromMarked);
		for (const char* label : {"One", "Two", "Three"})
			menu->AddItem(new BMenuItem(label, new BMessage('Pick')));
		BMenuItem superitem(menu);
		EXPECT_EQ(menu->IsRadioMode(), c.radioMode || c.labelFromMarked);
		EXPECT_EQ(menu->IsLabelFromMarked(), c.labelFromMarked);
		menu->ItemAt(1)->SetMarked(true);
		menu->ItemAt(0)->SetMarked(true);
		EXPECT_STREQ(superitem.Label(), c.superLabel);
		EXPECT_STREQ(menu->FindMarked()->Label(), "One");
		int32 marked = 0;
		for (int32 i = 0; i < menu->CountItems(); i++)
			marked += menu->ItemAt(i)->IsMarked();
		EXPECT_EQ(marked, c.marked);
	}
}

}  // namespace
