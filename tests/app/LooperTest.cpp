/*
 * Drives BLooper from other threads and from its own, covering posting order, choice of receiver,
 * quitting, detached messages and the loop's hooks. The loopers log what they dispatch to a
 * MessageLog, and the test thread waits on that log, since a post returns without waiting for the
 * dispatch. Where a looper may delete itself, the tests watch an atomic flag set by its destructor
 * and ask a messenger, not the looper's pointer. Handlers are added, removed and deleted under the
 * lock once a looper runs.
 */
#include <Autolock.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "MessageLog.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const uint32 kMark = 'MARK';

// Runs a looper for a test; quits it at the end unless the test did.
struct RunningLooper {
	// The order of these members matters: the looper's initializer uses the log and the flag, so
	// both must be built before it.
	MessageLog log;
	std::atomic<bool> deleted{false};
	LoggingLooper* looper = new LoggingLooper("looper", log, &deleted);

	RunningLooper() { looper->Run(); }
	~RunningLooper()
	{
		// The flag is tested first because after a quit the pointer no longer leads to a looper.
		// Quit is called with the lock held.
		if (!deleted && looper->Lock())
			looper->Quit();
	}
};

TEST(Looper, ManyPostersKeepEachPostersOrder)
{
	pelk::test::Watchdog watchdog(60s);
	RunningLooper running;
	const int32 kPosters = 8, kEach = 400;
	std::vector<std::thread> posters;
	for (int32 p = 0; p < kPosters; p++) {
		// The poster's number is captured by value, since p changes while the threads run.
		posters.emplace_back([&, p] {
			for (int32 i = 0; i < kEach; i++) {
				BMessage message('POST');
				message.AddInt32("poster", p);
				message.AddInt32("sequence", i);
				ASSERT_EQ(running.looper->PostMessage(&message), B_OK);
			}
		});
	}
	for (std::thread& poster : posters)
		poster.join();
	// The joins only show that all posts were accepted; the loop may still be working through the
	// 8 * 400 = 3200 messages.
	std::vector<LogEntry> entries = running.log.WaitForCount(kPosters * kEach);
	ASSERT_EQ(entries.size(), size_t(kPosters * kEach));
	std::map<int32, int32> next;
	for (const LogEntry& entry : entries) {
		// Each poster has its own counter, starting at 0 on first use. Posters may interleave
		// freely: 0 from poster 2, 0 from poster 5, 1 from poster 2 passes, but 2 before 1 from
		// the same poster fails.
		EXPECT_EQ(entry.sequence, next[entry.poster]++) << "poster " << entry.poster;
		EXPECT_TRUE(entry.locked);
	}
	for (int32 p = 0; p < kPosters; p++)
		EXPECT_EQ(next[p], kEach);
}

enum class Aim { Looper, Handler, PreferredSet, PreferredUnset };

TEST(Looper, PostReachesTheNamedOrPreferredHandler)
{
	pelk::test::Watchdog watchdog(30s);
	const struct {
		Aim aim;
		const char* receiver;
	} cases[] = {
		{Aim::Looper, "looper"},
		{Aim::Handler, "handler"},
		{Aim::PreferredSet, "preferred"},
		{Aim::PreferredUnset, "looper"},
	};
	for (const auto& c : cases) {
		RunningLooper running;
		auto* handler = new LoggingHandler("handler", running.log);
		auto* preferred = new LoggingHandler("preferred", running.log);
		{
			// RunningLooper has already started the loop, so the handlers are added under the
			// lock.
			BAutolock lock(running.looper);
			running.looper->AddHandler(handler);
			running.looper->AddHandler(preferred);
			if (c.aim == Aim::PreferredSet)
				running.looper->SetPreferredHandler(preferred);
		}
		BMessage message(kMark);
		// Starts as an error, so an aim that posts nothing would fail the check below.
		status_t status = B_ERROR;
		switch (c.aim) {
			case Aim::Looper: status = running.looper->PostMessage(&message); break;
			case Aim::Handler: status = running.looper->PostMessage(&message, handler); break;
			case Aim::PreferredSet:
			// An explicit NULL handler means the preferred handler, or the looper when none is
			// set. The form without a handler aims at the looper itself.
			case Aim::PreferredUnset: status = running.looper->PostMessage(&message, NULL); break;
		}
		ASSERT_EQ(status, B_OK);
		std::vector<LogEntry> entries = running.log.WaitFor(kMark);
		ASSERT_EQ(entries.size(), 1u);
		EXPECT_EQ(entries[0].receiver, c.receiver);
		// This lock is declared after running and so is released before running's destructor takes
		// it again to quit.
		BAutolock lock(running.looper);
		running.looper->RemoveHandler(handler);
		running.looper->RemoveHandler(preferred);
		delete handler;
		delete preferred;
	}
}

TEST(Looper, PostToAHandlerOfAnotherLooperIsRefused)
{
	MessageLog log;
	BLooper other;
	auto* handler = new LoggingHandler("handler", log);
	other.AddHandler(handler);
	RunningLooper running;
	// The refusal comes from the call itself; nothing is queued, so there is no log to wait for.
	EXPECT_EQ(running.looper->PostMessage(kMark, handler), B_MISMATCHED_VALUES);
	other.RemoveHandler(handler);
	delete handler;
}

TEST(Looper, MessagesForADeletedHandlerAreDropped)
{
	pelk::test::Watchdog watchdog(30s);
	RunningLooper running;
	auto* handler = new LoggingHandler("handler", running.log);
	{
		BAutolock lock(running.looper);
		running.looper->AddHandler(handler);
		// Queued while the loop waits for the lock, then the handler goes.
		ASSERT_EQ(running.looper->PostMessage('GONE', handler), B_OK);
		// Removed and deleted under the same lock as the post, so the loop cannot dispatch 'GONE'
		// in between.
		running.looper->RemoveHandler(handler);
		delete handler;
	}
	running.looper->PostMessage(kMark);
	std::vector<LogEntry> entries = running.log.WaitFor(kMark);
	// The single entry is the mark: 'GONE' was not handed to the looper in the handler's place.
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].receiver, "looper");
}

// Answers QuitRequested as told and logs each question.
class AskedLooper : public LoggingLooper {
public:
	using LoggingLooper::LoggingLooper;
	// Both members are atomic because the test thread uses them while the loop's thread runs
	// QuitRequested.
	std::atomic<bool> agree{false};
	std::atomic<int> asked{0};
	bool QuitRequested() override
	{
		asked++;
		return agree;
	}
};

TEST(Looper, QuitRequestedDecidesWhetherTheLooperQuits)
{
	pelk::test::Watchdog watchdog(30s);
	MessageLog log;
	std::atomic<bool> deleted{false};
	auto* looper = new AskedLooper("asked", log, &deleted);
	looper->Run();
	BMessenger messenger(looper);
	looper->PostMessage(B_QUIT_REQUESTED);
	looper->PostMessage(kMark);
	// The mark was queued after the quit request, so once it is logged the question has been asked
	// and the refusal has left the loop running.
	log.WaitFor(kMark);
	EXPECT_EQ(looper->asked, 1);
	EXPECT_TRUE(messenger.IsValid());

	looper->agree = true;
	// From here on the looper may vanish at any moment, so only the messenger and the flag are
	// used.
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
	// The looper deletes itself on its own thread; wait until it is gone.
	while (!deleted)
		usleep(1000);
	// The flag is set in LoggingLooper's destructor, before BLooper's own destructor runs, so the
	// messenger must be invalid by that point already.
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage(kMark), B_BAD_PORT_ID);
}

TEST(Looper, QuitFromAnotherThreadWhileTheLoopWaitsForTheLock)
{
	pelk::test::Watchdog watchdog(30s);
	RunningLooper running;
	ASSERT_TRUE(running.looper->Lock());
	ASSERT_TRUE(running.looper->Lock());  // held twice: Quit lets go of both
	// The loop wakes for this and blocks on the lock we hold.
	running.looper->PostMessage(kMark);
	// Called from another thread, Quit returns only when the looper is gone, which is why the flag
	// is checked without a wait.
	running.looper->Quit();
	EXPECT_TRUE(running.deleted);
}

TEST(Looper, QuitFromItsOwnThreadFinishesTheDispatch)
{
	pelk::test::Watchdog watchdog(30s);
	class SelfQuitter : public LoggingLooper {
	public:
		using LoggingLooper::LoggingLooper;
		void MessageReceived(BMessage* message) override
		{
			// On the looper's own thread Quit returns here, and the object lives on until this
			// dispatch ends.
			Quit();
			// Still whole until the dispatch returns.
			LoggingLooper::MessageReceived(message);
		}
	};
	MessageLog log;
	std::atomic<bool> deleted{false};
	auto* looper = new SelfQuitter("quitter", log, &deleted);
	BMessenger messenger(looper);
	// Holding the lock across Run keeps the loop from dispatching until both messages are queued.
	ASSERT_TRUE(looper->Lock());
	looper->PostMessage('QUIT');
	looper->PostMessage('LATE');  // in the same batch, after the quit: dropped
	looper->Run();
	looper->Unlock();
	log.WaitFor('QUIT');
	while (!deleted)
		usleep(1000);
	// Read after the deletion, when nothing more can be logged, so a dispatched 'LATE' would show
	// up here.
	std::vector<LogEntry> entries = log.Entries();
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].what, uint32('QUIT'));
	EXPECT_FALSE(messenger.IsValid());
}

TEST(Looper, DetachedMessageOutlivesItsDispatch)
{
	pelk::test::Watchdog watchdog(30s);
	class Detacher : public LoggingLooper {
	public:
		using LoggingLooper::LoggingLooper;
		std::unique_ptr<BMessage> kept;
		void MessageReceived(BMessage* message) override
		{
			// Detaching makes kept the owner, so the loop does not free the message after the
			// dispatch. The pointer stays good for the logging below.
			if (message->what == 'KEEP')
				kept.reset(DetachCurrentMessage());
			LoggingLooper::MessageReceived(message);
		}
	};
	MessageLog log;
	auto* looper = new Detacher("detacher", log);
	looper->Run();
	BMessage message('KEEP');
	message.AddString("text", "still here");
	looper->PostMessage(&message);
	looper->PostMessage(kMark);
	log.WaitFor(kMark);
	// The loop's thread writes kept, so it is read under the lock, and before Quit, which destroys
	// it with the looper.
	ASSERT_TRUE(looper->Lock());
	ASSERT_NE(looper->kept, nullptr);
	EXPECT_STREQ(looper->kept->FindString("text"), "still here");
	EXPECT_TRUE(looper->kept->WasDelivered());
	looper->Quit();
}

// Serves a pipe and a deadline beside its queue, as a window serves its
// display connection and its pulse.
class HookedLooper : public LoggingLooper {
public:
	HookedLooper(MessageLog& log, int descriptor)
		: LoggingLooper("hooked", log),
		  fDescriptor(descriptor)
	{
	}

	// An absolute time on the system_time() clock; B_INFINITE_TIMEOUT means there is no deadline.
	std::atomic<bigtime_t> deadline{B_INFINITE_TIMEOUT};
	std::atomic<int> idle{0};
	std::atomic<bool> unlockedHook{false};

	int LoopDescriptor() const override { return fDescriptor; }
	void LoopDescriptorReady() override
	{
		char byte;
		// Taking the byte out matters: left in the pipe, it would keep the descriptor readable and
		// the hook would be called again.
		if (read(fDescriptor, &byte, 1) == 1)
			Note('READ');
	}
	bigtime_t LoopTimeout() const override { return deadline; }
	void LoopTimedOut() override
	{
		// Cleared first, because a deadline that stays in the past would be due again on the next
		// turn.
		deadline = B_INFINITE_TIMEOUT;
		Note('TIME');
	}
	void LoopIdle() override
	{
		if (!IsLocked())
			unlockedHook = true;
		idle++;
	}

private:
	// Logs an event by calling MessageReceived directly, past the queue, and records a call made
	// without the lock.
	void Note(uint32 what)
	{
		if (!IsLocked())
			unlockedHook = true;
		BMessage note(what);
		MessageReceived(&note);
	}

	int fDescriptor;
};

TEST(Looper, LoopServesTheDescriptorAndTheDeadlineLocked)
{
	pelk::test::Watchdog watchdog(30s);
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	MessageLog log;
	auto* looper = new HookedLooper(log, fds[0]);
	looper->Run();
	ASSERT_EQ(write(fds[1], "x", 1), 1);
	log.WaitFor('READ');
	looper->deadline = system_time();
	looper->PostMessage(kMark);  // wakes the loop, which then sees the deadline
	// The test does not depend on which comes first, the deadline or the mark; it waits for both.
	log.WaitFor('TIME');
	log.WaitFor(kMark);
	EXPECT_FALSE(looper->unlockedHook);
	ASSERT_TRUE(looper->Lock());
	EXPECT_GT(looper->idle, 0);
	looper->Quit();
	// Closed only after Quit, as the loop watches the read end until then.
	close(fds[0]);
	close(fds[1]);
}

TEST(Looper, LooperForThreadFindsTheRunningLooper)
{
	pelk::test::Watchdog watchdog(30s);
	RunningLooper running;
	EXPECT_EQ(BLooper::LooperForThread(running.looper->Thread()), running.looper);
	// The test's own thread runs no looper, so the lookup finds nothing.
	EXPECT_EQ(BLooper::LooperForThread(find_thread(NULL)), nullptr);
}

}  // namespace
