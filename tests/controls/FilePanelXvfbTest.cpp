// The file panel on a real X server (tests/fixtures/with-xvfb.sh, no
// window manager): the mouse wheel's buttons scroll its list, and a path
// pasted from the desktop's clipboard (xclip) into its field is followed.
// The ctest entry ..._at_2 runs them at GDK_SCALE=2.
#include <Autolock.h>
#include <DisplayBackend.h>
#include <Entry.h>
#include <FilePanel.h>
#include <FilePanelList.h>
#include <Looper.h>
#include <TextControl.h>
#include <TextView.h>

#include <Command.h>
#include <Desktop.h>
#include <HeadlessTestWindow.h>
#include <TempDir.h>
#include <WaitUntil.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// Keeps the messages the panel sends it.
class RefsLooper : public BLooper {
public:
	RefsLooper() : BLooper("refs") {}
	void MessageReceived(BMessage* message) override { record.Receive(*message); }
	MessageRecord record;
};

class FilePanelXvfbTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Desktop::available()) << "run under tests/fixtures/with-xvfb.sh";
		for (int i = 0; i < 40; i++)
			std::ofstream(folder / ("sound-" + std::to_string(100 + i) + ".wav")) << "RIFF";
		receiver = new RefsLooper;
		receiver->Run();
		BMessenger target(receiver);
		entry_ref start(folder.str().c_str());
		panel = std::make_unique<BFilePanel>(B_OPEN_PANEL, &target, &start);
		panel->Show();
		window = panel->Window();
		id = Desktop::findWindow("Open");
		BAutolock lock(window);
		list = dynamic_cast<FilePanelList*>(window->FindView("FilePanelList"));
		ASSERT_NE(list, nullptr);
	}

	void TearDown() override
	{
		panel.reset();
		if (receiver->Lock())
			receiver->Quit();
	}

	// A point of a view, in view coordinates, on the screen in device
	// pixels: with no window manager the window's inside is where the
	// program put it.
	BPoint OnScreen(BView* view, BPoint where)
	{
		BAutolock lock(window);
		BPoint units = window->ConvertToScreen(view->ConvertToWindow(where));
		double scale = DisplayBackend::Default()->Scale().scale;
		return BPoint(units.x * scale, units.y * scale);
	}

	float FirstRowTop()
	{
		BAutolock lock(window);
		return list->RowFrame(0).top;
	}

	Watchdog watchdog{60s};
	TempDir folder{"pelk-panel-x11"};
	RefsLooper* receiver = nullptr;
	std::unique_ptr<BFilePanel> panel;
	BWindow* window = nullptr;
	FilePanelList* list = nullptr;
	std::string id;
};

// Buttons 5 and 4 are the wheel turned down and up: three rows a step.
// Buttons 6 and 7 (sideways) leave the list where it is.
TEST_F(FilePanelXvfbTest, TheWheelButtonsScrollTheList)
{
	float top = FirstRowTop();
	float row;
	BPoint middle;
	{
		BAutolock lock(window);
		row = list->RowFrame(1).top - list->RowFrame(0).top;
		BRect bounds = list->Bounds();
		middle = BPoint(bounds.Width() / 3, bounds.Height() / 2);
	}
	BPoint at = OnScreen(list, middle);
	runChecked({"xdotool", "mousemove", "--sync", std::to_string((int)at.x),
		std::to_string((int)at.y), "click", "--repeat", "2", "5"});
	EXPECT_TRUE(waitUntil([&] { return FirstRowTop() == top - 6 * row; }))
		<< "two steps down: the first row at " << FirstRowTop() << ", not " << top - 6 * row;
	runChecked({"xdotool", "click", "4"});
	EXPECT_TRUE(waitUntil([&] { return FirstRowTop() == top - 3 * row; }))
		<< "one step up: the first row at " << FirstRowTop();
	// Each sideways step is followed by one up or down, which shows when
	// the sideways one has been handled.
	runChecked({"xdotool", "click", "6", "click", "5"});
	EXPECT_TRUE(waitUntil([&] { return FirstRowTop() != top - 3 * row; }));
	EXPECT_EQ(FirstRowTop(), top - 6 * row) << "button 6 scrolled the list";
	runChecked({"xdotool", "click", "7", "click", "4"});
	EXPECT_TRUE(waitUntil([&] { return FirstRowTop() != top - 6 * row; }));
	EXPECT_EQ(FirstRowTop(), top - 3 * row) << "button 7 scrolled the list";
}

// A path copied elsewhere (with the line break a terminal copies), pasted
// with Ctrl+V into the field and Enter: the file goes to the target.
TEST_F(FilePanelXvfbTest, APathPastedFromTheClipboardIsChosen)
{
	std::filesystem::create_directory(folder / "bells");
	std::string bell = (folder / "bells" / "bell.wav").string();
	std::ofstream(bell) << "RIFF";
	// xclip's child takes the selection a little after its parent returns,
	// and serves two requests: the check here and the panel's paste.
	runChecked({"sh", "-c",
		"printf '%s\\n' \"$1\" | xclip -i -selection clipboard -loops 2 >/dev/null 2>&1", "sh",
		bell});
	ASSERT_TRUE(waitUntil([&] {
		return runCommand({"xclip", "-o", "-selection", "clipboard"}).output == bell + "\n";
	}));

	BTextView* input;
	{
		BAutolock lock(window);
		input = dynamic_cast<BTextControl*>(window->FindView("FilePanelPath"))->TextView();
	}
	BPoint at = OnScreen(input, BPoint(20, 5));
	Desktop::focus(id);
	Desktop::click((int)at.x, (int)at.y);
	Desktop::key("ctrl+a");
	Desktop::key("ctrl+v");
	Desktop::key("Return");
	std::vector<BMessage> received;
	ASSERT_TRUE(waitUntil([&] {
		received = receiver->record.Take(receiver);
		return !received.empty();
	})) << "nothing was chosen";
	ASSERT_EQ(received.size(), 1u);
	entry_ref ref;
	ASSERT_EQ(received[0].FindRef("refs", &ref), B_OK);
	EXPECT_EQ(std::string(ref.path()), bell);
	EXPECT_TRUE(waitUntil([&] { return !panel->IsShowing(); }));
}

}  // namespace
