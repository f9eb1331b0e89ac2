// What the tests of real windows on the headless display share: a record of
// the messages a looper received, a window that keeps them, and pixel checks.
#pragma once

#include <Looper.h>
#include <Message.h>
#include <Window.h>
#include <headless/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace pelk::test {

// Messages kept by a looper's thread; a marker posted behind the input tells
// when everything before it has arrived.
class MessageRecord {
public:
	static const uint32 kMarker = 'mark';

	// Keeps message, or notes that the marker arrived.
	void Receive(const BMessage& message)
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (message.what == kMarker)
			fMarked = true;
		else
			fReceived.push_back(message);
		fArrived.notify_all();
	}

	// Posts the marker to looper, waits for it and hands over the messages
	// kept since the last call.
	std::vector<BMessage> Take(BLooper* looper)
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fMarked = false;
		}
		looper->PostMessage(kMarker);
		std::unique_lock<std::mutex> lock(fLock);
		bool marked = fArrived.wait_for(lock, std::chrono::seconds(10), [this] { return fMarked; });
		EXPECT_TRUE(marked) << "the looper did not handle its messages";
		std::vector<BMessage> taken;
		taken.swap(fReceived);
		return taken;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fReceived;
	bool fMarked = false;
};

// Keeps every message that reaches its MessageReceived or, given a code,
// only the messages with that code, handing the others on to BWindow.
class RecordingWindow : public BWindow {
public:
	RecordingWindow(BRect frame, const char* title, uint32 kept = 0)
		: BWindow(frame, title, B_TITLED_WINDOW, B_NOT_ZOOMABLE),
		  fKept(kept)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (fKept != 0 && message->what != fKept && message->what != MessageRecord::kMarker)
			BWindow::MessageReceived(message);
		else
			fRecord.Receive(*message);
	}

	// The messages kept since the last call.
	std::vector<BMessage> Take() { return fRecord.Take(this); }

	// The codes of the messages kept since the last call.
	std::vector<uint32> TakeCodes()
	{
		std::vector<uint32> codes;
		for (const BMessage& message : Take())
			codes.push_back(message.what);
		return codes;
	}

private:
	uint32 fKept;
	MessageRecord fRecord;
};

// Pixels darker than a grey level (mid grey by default) in a rectangle of
// the window.
inline int
darkPixels(HeadlessWindow* layer, BRect area, int below = 128)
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

inline void
expectColor(rgb_color got, rgb_color want, int tolerance = 8)
{
	EXPECT_NEAR(got.red, want.red, tolerance);
	EXPECT_NEAR(got.green, want.green, tolerance);
	EXPECT_NEAR(got.blue, want.blue, tolerance);
}

}  // namespace pelk::test
