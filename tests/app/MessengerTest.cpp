/*
 * Checks where a BMessenger delivers and what it answers when its target was never valid, has been
 * deleted or is being deleted at that moment. Messengers are made while their targets live and are
 * used again after those are gone, where each call must fail with a status and not reach for the
 * old object. The threaded tests set LockTarget and SendMessage against Quit. A MessageLog shows
 * which receiver got a message and paces the test thread.
 */
#include <Autolock.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "MessageLog.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

const uint32 kMark = 'MARK';

TEST(Messenger, AimsAtHandlerLooperOrPreferred)
{
	pelk::test::Watchdog watchdog(30s);
	MessageLog log;
	auto* looper = new LoggingLooper("looper", log);
	auto* handler = new LoggingHandler("handler", log);
	looper->AddHandler(handler);
	// With this set, the messenger made from NULL and the looper must reach the handler, while the
	// one made from the looper alone must not.
	looper->SetPreferredHandler(handler);
	looper->Run();

	const struct {
		const char* name;
		BMessenger messenger;
		const char* receiver;
	} cases[] = {
		{"handler", BMessenger(handler), "handler"},
		{"handler in its looper", BMessenger(handler, looper), "handler"},
		{"the looper itself", BMessenger(looper), "looper"},
		{"preferred handler", BMessenger(NULL, looper), "handler"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(c.messenger.IsValid());
		EXPECT_TRUE(c.messenger.IsTargetLocal());
		BLooper* found = NULL;
		c.messenger.Target(&found);
		EXPECT_EQ(found, looper);
		ASSERT_EQ(c.messenger.SendMessage(kMark), B_OK);
		std::vector<LogEntry> entries = log.WaitFor(kMark);
		ASSERT_EQ(entries.size(), 1u);
		EXPECT_EQ(entries.back().receiver, c.receiver);
		// Without this the next round's WaitFor would return at once on the mark of this round.
		log.Clear();
	}
	// Naming the handler's looper as well makes no difference to equality, as both messengers aim
	// at the same handler.
	EXPECT_TRUE(BMessenger(handler) == BMessenger(handler, looper));
	EXPECT_TRUE(BMessenger(handler) != BMessenger(looper));

	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(handler);
	delete handler;
	looper->Quit();
}

TEST(Messenger, ConstructionErrors)
{
	MessageLog log;
	BLooper first, second;
	LoggingHandler loose("loose", log);
	auto* attached = new LoggingHandler("attached", log);
	first.AddHandler(attached);

	const struct {
		const char* name;
		const BHandler* handler;
		const BLooper* looper;
		status_t expected;
	} cases[] = {
		{"handler in no looper", &loose, NULL, B_BAD_HANDLER},
		{"handler in another looper", attached, &second, B_MISMATCHED_VALUES},
		{"nothing at all", NULL, NULL, B_BAD_VALUE},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Starts as B_OK, so the expected error can only come from the constructor.
		status_t status = B_OK;
		BMessenger messenger(c.handler, c.looper, &status);
		EXPECT_EQ(status, c.expected);
		EXPECT_FALSE(messenger.IsValid());
		EXPECT_EQ(messenger.SendMessage(kMark), B_BAD_PORT_ID);
	}
	first.RemoveHandler(attached);
	delete attached;
}

TEST(Messenger, QuitLooperFailsSafely)
{
	pelk::test::Watchdog watchdog(30s);
	MessageLog log;
	std::atomic<bool> deleted{false};
	auto* looper = new LoggingLooper("looper", log, &deleted);
	auto* handler = new LoggingHandler("handler", log);
	looper->AddHandler(handler);
	looper->Run();
	// Made while both targets exist; copies of them are used below after the quit.
	BMessenger toLooper(looper), toHandler(handler);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	ASSERT_TRUE(deleted);
	// The looper's memory is gone; under ASan any touch of it would fail.
	for (const BMessenger& messenger : {toLooper, toHandler}) {
		EXPECT_FALSE(messenger.IsValid());
		EXPECT_FALSE(messenger.LockTarget());
		EXPECT_EQ(messenger.LockTargetWithTimeout(1000), B_BAD_PORT_ID);
		EXPECT_EQ(messenger.SendMessage(kMark), B_BAD_PORT_ID);
		BMessage reply;
		EXPECT_EQ(messenger.SendMessage(kMark, &reply), B_BAD_PORT_ID);
		// Starts out non-null, to show that Target clears it on failure.
		BLooper* found = looper;
		EXPECT_EQ(messenger.Target(&found), nullptr);
		EXPECT_EQ(found, nullptr);
	}
	// The handler was not the looper's to delete.
	delete handler;
}

TEST(Messenger, DeletedHandlerInALiveLooper)
{
	pelk::test::Watchdog watchdog(30s);
	MessageLog log;
	auto* looper = new LoggingLooper("looper", log);
	auto* handler = new LoggingHandler("handler", log);
	looper->AddHandler(handler);
	looper->Run();
	BMessenger messenger(handler);
	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(handler);
	delete handler;
	looper->Unlock();
	EXPECT_FALSE(messenger.IsValid());
	// The looper still lives, so the error names the handler; after a quit the same call gives
	// B_BAD_PORT_ID.
	EXPECT_EQ(messenger.SendMessage(kMark), B_BAD_HANDLER);
	EXPECT_TRUE(BMessenger(looper).IsValid());
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST(Messenger, LockTargetWaitingWhileTheLooperQuits)
{
	pelk::test::Watchdog watchdog(30s);
	for (int round = 0; round < 20; round++) {
		MessageLog log;
		std::atomic<bool> deleted{false};
		auto* looper = new LoggingLooper("looper", log, &deleted);
		looper->Run();
		BMessenger messenger(looper);
		ASSERT_TRUE(looper->Lock());
		// Starts as true, so false can only be LockTarget's answer.
		std::atomic<bool> locked{true};
		// The thread may reach LockTarget before, during or after the Quit below; the 20 rounds
		// give these timings a chance to occur. The lock is held from before it starts, so success
		// is not a valid outcome in any of them.
		std::thread waiter([&] { locked = messenger.LockTarget(); });
		looper->Quit();
		waiter.join();
		EXPECT_FALSE(locked);
		EXPECT_TRUE(deleted);
	}
}

TEST(Messenger, SendersRacingAQuit)
{
	pelk::test::Watchdog watchdog(60s);
	MessageLog log;
	auto* looper = new LoggingLooper("looper", log);
	looper->Run();
	BMessenger messenger(looper);
	std::atomic<bool> bad{false};
	std::vector<std::thread> senders;
	for (int s = 0; s < 4; s++) {
		senders.emplace_back([&] {
			for (int i = 0; i < 500; i++) {
				status_t status = messenger.SendMessage(kMark);
				// A send either gets in before the quit or finds the port gone; no third status is
				// accepted.
				if (status != B_OK && status != B_BAD_PORT_ID)
					bad = true;
				// A successful lock keeps the looper alive until Unlock, so the target must be
				// non-null and locked by this thread.
				if (messenger.LockTarget()) {
					BLooper* target;
					messenger.Target(&target);
					if (target == NULL || !target->IsLocked())
						bad = true;
					else
						target->Unlock();
				}
			}
		});
	}
	// Of up to 4 * 500 = 2000 messages, 50 have arrived, so the quit is likely to fall among sends
	// still under way.
	log.WaitForCount(50);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	for (std::thread& sender : senders)
		sender.join();
	// Read after the joins, when no sender can change it any more.
	EXPECT_FALSE(bad);
	EXPECT_FALSE(messenger.IsValid());
}

}  // namespace
