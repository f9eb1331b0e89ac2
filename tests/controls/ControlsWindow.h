// A real window on the headless display for the controls' tests: a grey
// panel to put controls on, the test's input, the messages the window
// received, and pixels.
#pragma once

#include <Autolock.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <headless/HeadlessWindow.h>

#include <Watchdog.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace pelk::test {

// Keeps every message that reaches its MessageReceived; a marker posted
// behind the input tells when everything before it has arrived.
class RecordingWindow : public BWindow {
public:
	static const uint32 kMarker = 'mark';

	explicit RecordingWindow(BRect frame)
		:
		BWindow(frame, "Controls test", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (message->what == kMarker)
			fMarked = true;
		else
			fReceived.push_back(*message);
		fArrived.notify_all();
	}

	// The messages received since the last call.
	std::vector<BMessage> Take()
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fMarked = false;
		}
		PostMessage(kMarker);
		std::unique_lock<std::mutex> lock(fLock);
		bool marked = fArrived.wait_for(lock, std::chrono::seconds(10), [this] { return fMarked; });
		EXPECT_TRUE(marked) << "the window did not handle its messages";
		std::vector<BMessage> taken;
		taken.swap(fReceived);
		return taken;
	}

	// The codes of the messages received since the last call.
	std::vector<uint32> TakeCodes()
	{
		std::vector<uint32> codes;
		for (const BMessage& message : Take())
			codes.push_back(message.what);
		return codes;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fReceived;
	bool fMarked = false;
};

class ControlsTest : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("PELK_DISPLAY", "headless", 1);
		window = new RecordingWindow(BRect(100, 100, 399, 299));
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
			std::filesystem::path folder = std::filesystem::path(binary) / "test-output" / "controls";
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
	int DarkPixels(BRect area, int below = 128)
	{
		int count = 0;
		for (int y = (int)area.top; y <= (int)area.bottom; y++) {
			for (int x = (int)area.left; x <= (int)area.right; x++) {
				rgb_color c = layer->PixelAt(x, y);
				if (c.red + c.green + c.blue < 3 * below)
					count++;
			}
		}
		return count;
	}

	Watchdog watchdog{std::chrono::seconds(60)};
	RecordingWindow* window = nullptr;
	BView* panel = nullptr;
	HeadlessWindow* layer = nullptr;
};

inline void expectColor(rgb_color got, rgb_color want, int tolerance = 8)
{
	EXPECT_NEAR(got.red, want.red, tolerance);
	EXPECT_NEAR(got.green, want.green, tolerance);
	EXPECT_NEAR(got.blue, want.blue, tolerance);
}

}  // namespace pelk::test
