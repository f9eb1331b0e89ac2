// A real window on the headless display holding the server list, with the
// test's input, a way to wait for what the window received, and pixels.
#pragma once

#include "ListFixture.h"

#include <Autolock.h>
#include <View.h>

#include <HeadlessTestWindow.h>
#include <Watchdog.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pelk::test {

class ListWindowTest : public testing::Test {
protected:
	static constexpr int kRows = 3;
	static const uint32 kInvoked = 'Cmnd';

	void SetUp() override
	{
		setenv("PELK_DISPLAY", "headless", 1);
		window = new RecordingWindow(BRect(100, 100, 299, 479), "List test", kInvoked);
		top = new BView(window->Bounds(), "top", B_FOLLOW_ALL, B_WILL_DRAW);
		top->SetViewColor(216, 216, 216);
		list = makeServerList(&container);
		list->SetInvocationMessage(new BMessage(kInvoked));
		header = container->FindView("column labels");
		for (int i = 0; i < kRows; i++) {
			rows.push_back(
				std::make_unique<CountedRow>(("host" + std::to_string(i)).c_str(), "", ""));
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
	int DarkPixels(BRect area) { return darkPixels(layer, area); }

	Watchdog watchdog{std::chrono::seconds(60)};
	RecordingWindow* window = nullptr;
	BView* top = nullptr;
	BView* container = nullptr;
	BView* header = nullptr;
	ColumnListView* list = nullptr;
	HeadlessWindow* layer = nullptr;
	std::vector<std::unique_ptr<CountedRow>> rows;
};

}  // namespace pelk::test
