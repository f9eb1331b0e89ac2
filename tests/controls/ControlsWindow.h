// A real window on the headless display for the controls' tests: a grey
// panel to put controls on, the test's input, the messages the window
// received, and pixels.
#pragma once

#include <Autolock.h>
#include <View.h>

#include <HeadlessTestWindow.h>
#include <Watchdog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace pelk::test {

class ControlsTest : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("PELK_DISPLAY", "headless", 1);
		window = new RecordingWindow(BRect(100, 100, 399, 299), "Controls test");
		panel = new BView(window->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		panel->SetViewColor(216, 216, 216);
		window->AddChild(panel);
	}

	// Shows the window with what the test added to the panel, active.
	void Start()
	{
		window->Show();
		layer = dynamic_cast<HeadlessWindow*>(window->Layer());
		ASSERT_NE(layer, nullptr) << "the test needs the headless display";
		layer->Activate();
		ASSERT_TRUE(layer->Sync());
	}

	// Each test leaves a picture of its window in the test-output folder.
	void TearDown() override
	{
		const char* binary = std::getenv("PELK_BINARY_DIR");
		if (layer != nullptr && binary != nullptr) {
			std::filesystem::path folder =
				std::filesystem::path(binary) / "test-output" / "controls";
			std::filesystem::create_directories(folder);
			const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
			std::string name = std::string(info->test_suite_name()) + "." + info->name();
			std::replace(name.begin(), name.end(), '/', '-');
			layer->SaveImage((folder / (name + ".png")).c_str());
		}
		if (window->Lock())
			window->Quit();
	}

	// Window coordinates of a point in a view's own coordinates.
	BPoint At(BView* view, BPoint where)
	{
		BAutolock lock(window);
		return view->ConvertToWindow(where);
	}
	BRect FrameInWindow(BView* view)
	{
		BAutolock lock(window);
		BRect bounds = view->Bounds();
		return BRect(view->ConvertToWindow(bounds.LeftTop()),
			view->ConvertToWindow(bounds.RightBottom()));
	}
	BPoint Middle(BView* view)
	{
		BRect frame = FrameInWindow(view);
		return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	}
	BView* Focus()
	{
		BAutolock lock(window);
		return window->CurrentFocus();
	}

	// Pixels darker than a grey level (mid grey by default) in a window rectangle.
	int DarkPixels(BRect area, int below = 128) { return darkPixels(layer, area, below); }

	Watchdog watchdog{std::chrono::seconds(60)};
	RecordingWindow* window = nullptr;
	BView* panel = nullptr;
	HeadlessWindow* layer = nullptr;
};

}  // namespace pelk::test
