// A real window on the headless display holding the server list, with the
// test's input, a way to wait for what the window received, and pixels.
#pragma once

#include "ListFixture.h"

#include <Autolock.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <headless/HeadlessWindow.h>

#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace pelk::test {

// Records the list's invocations; a marker message posted behind the input
// tells when everything before it has arrived.
class RecordingWindow : public BWindow {
public:
	static const uint32 kMarker = 'mark';

	RecordingWindow(BRect frame)
		:
		BWindow(frame, "List test", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'Cmnd' && message->what != kMarker) {
			BWindow::MessageReceived(message);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		if (message->what == kMarker)
			fMarked = true;
		else
			fInvocations.push_back(*message);
		fArrived.notify_all();
	}

	// The invocations received since the last call.
	std::vector<BMessage> TakeInvocations()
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
		taken.swap(fInvocations);
		return taken;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fInvocations;
	bool fMarked = false;
};

class ListWindowTest : public testing::Test {
protected:
	static constexpr int kRows = 3;

	void SetUp() override
	{
		setenv("PELK_DISPLAY", "headless", 1);
		window = new RecordingWindow(BRect(100, 100, 299, 479));
		top = new BView(window->Bounds(), "top", B_FOLLOW_ALL, B_WILL_DRAW);
		top->SetViewColor(216, 216, 216);
		list = makeServerList(&container);
		list->SetInvocationMessage(new BMessage('Cmnd'));
		header = container->FindView("column labels");
		for (int i = 0; i < kRows; i++) {
			rows.push_back(std::make_unique<CountedRow>(
				("host" + std::to_string(i)).c_str(), "", ""));
			list->AddItem(rows.back().get());
		}
		top->AddChild(container);
		window->AddChild(top);
		window->Show();
		layer = dynamic_cast<HeadlessWindow*>(window->Layer());
		ASSERT_NE(layer, nullptr) << "the test needs the headless display";
		ASSERT_TRUE(layer->Sync());
	}

	void TearDown() override
	{
		if (window->Lock())
			window->Quit();
	}

	// Window coordinates of a point given in the list's or the header's.
	BPoint InList(BPoint where)
	{
		BAutolock lock(window);
		return list->ConvertToWindow(where);
	}
	BPoint InHeader(BPoint where)
	{
		BAutolock lock(window);
		return header->ConvertToWindow(where);
	}
	// The middle of row index, a little right of its text.
	BPoint RowPoint(int32 index, float x = 90)
	{
		BAutolock lock(window);
		BRect frame = list->ItemFrame(index);
		return list->ConvertToWindow(BPoint(x, (frame.top + frame.bottom) / 2));
	}
	float HeaderMiddle()
	{
		BAutolock lock(window);
		return header->Bounds().Height() / 2;
	}
	int32 Selection()
	{
		BAutolock lock(window);
		return list->CurrentSelection();
	}
	// Pixels darker than mid grey (text) in a window rectangle.
	int DarkPixels(BRect area)
	{
		int count = 0;
		for (int y = (int)area.top; y <= (int)area.bottom; y++) {
			for (int x = (int)area.left; x <= (int)area.right; x++) {
				rgb_color c = layer->PixelAt(x, y);
				if (c.red + c.green + c.blue < 3 * 128)
					count++;
			}
		}
		return count;
	}

	Watchdog watchdog{std::chrono::seconds(60)};
	RecordingWindow* window = nullptr;
	BView* top = nullptr;
	BView* container = nullptr;
	BView* header = nullptr;
	ColumnListView* list = nullptr;
	HeadlessWindow* layer = nullptr;
	std::vector<std::unique_ptr<CountedRow>> rows;
};

inline void expectColor(rgb_color got, rgb_color want, int tolerance = 8)
{
	EXPECT_NEAR(got.red, want.red, tolerance);
	EXPECT_NEAR(got.green, want.green, tolerance);
	EXPECT_NEAR(got.blue, want.blue, tolerance);
}

}  // namespace pelk::test
