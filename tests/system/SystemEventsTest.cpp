/*
 * Checks which event codes a LayerSystemEvents sends when login1 signals arrive on the system bus
 * and when the default route goes and returns. The codes reach an EventLooper, whose thread stores
 * them under a lock, while the test thread waits in takeUntil and compares the whole list, order
 * included. All tests share one watcher, so each has to take the events it causes and leave the
 * network up.
 */
#include <LayerSystemEvents.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "Command.h"
#include "Login1StandIn.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using pelk::test::runChecked;

namespace {

// Keeps the events it is sent, in order.
class EventLooper : public BLooper {
public:
	EventLooper() : BLooper("events") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != LayerSystemEvents::kMessage)
			return BLooper::MessageReceived(message);
		std::lock_guard<std::mutex> guard(fMutex);
		fEvents.push_back(message->FindInt32("event"));
		fChanged.notify_all();
	}

	// The events that came until one equal to last came, or 5 s passed;
	// forgets them.
	std::vector<int32> takeUntil(int32 last)
	{
		std::unique_lock<std::mutex> guard(fMutex);
		// The predicate is tested before sleeping, so an event that came earlier still counts. On
		// a timeout the caller gets whatever came, perhaps nothing.
		fChanged.wait_for(guard, 5s, [&] { return !fEvents.empty() && fEvents.back() == last; });
		std::vector<int32> events;
		events.swap(fEvents);
		return events;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<int32> fEvents;
};

// One watcher for the whole run, as in the program.
struct Watched {
	// A BLooper deletes itself when it quits, so it has to come from new.
	EventLooper* looper = new EventLooper;
	LayerSystemEvents* events;

	Watched()
	{
		looper->Run();
		events = new LayerSystemEvents(BMessenger(looper));
	}
};

Watched&
watched()
{
	static Watched instance;
	return instance;
}

TEST(SystemEvents, ResumeIsToldOnceAfterTheSleep)
{
	pelk::test::Watchdog watchdog(60s);
	Watched& w = watched();
	pelk::test::Login1StandIn logind;
	// Going to sleep must add no event: the list expected below holds kResumed alone.
	logind.prepareForSleep(true);
	logind.prepareForSleep(false);
	EXPECT_EQ(w.looper->takeUntil(LayerSystemEvents::kResumed),
		std::vector<int32>{LayerSystemEvents::kResumed});
}

TEST(SystemEvents, PrepareForSleepFromAnotherSenderIsNoResume)
{
	pelk::test::Watchdog watchdog(60s);
	Watched& w = watched();
	pelk::test::Login1StandIn logind;
	// Path, signal and value match a real resume; only the sender differs, as gdbus does not own
	// the login1 name.
	runChecked({"gdbus", "emit", "--system", "--object-path", "/org/freedesktop/login1", "--signal",
		"org.freedesktop.login1.Manager.PrepareForSleep", "false"});
	// The stand-in's own signal comes after the other one on the bus.
	logind.prepareForSleep(false);
	EXPECT_EQ(w.looper->takeUntil(LayerSystemEvents::kResumed),
		std::vector<int32>{LayerSystemEvents::kResumed});
}

TEST(SystemEvents, TheNetworkGoesWithItsOnlyRouteAndComesBackWithIt)
{
	pelk::test::Watchdog watchdog(60s);
	Watched& w = watched();
	EXPECT_TRUE(w.events->networkAvailable());

	// Needs a default route on lo beforehand.
	runChecked({"ip", "route", "del", "default", "dev", "lo"});
	EXPECT_EQ(w.looper->takeUntil(LayerSystemEvents::kNetworkGone),
		std::vector<int32>{LayerSystemEvents::kNetworkGone});
	EXPECT_FALSE(w.events->networkAvailable());

	runChecked({"ip", "route", "add", "default", "dev", "lo"});
	EXPECT_EQ(w.looper->takeUntil(LayerSystemEvents::kNetworkBack),
		std::vector<int32>{LayerSystemEvents::kNetworkBack});
	EXPECT_TRUE(w.events->networkAvailable());
}

}  // namespace
