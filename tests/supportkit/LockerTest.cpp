/*
 * Checks BLocker as a recursive lock: nesting by its owner, a timeout and a later handover between
 * two threads, and mutual exclusion among eight workers. Each test starts a Watchdog first, so a
 * deadlock aborts the run instead of hanging it.
 */
#include <Locker.h>
#include <OS.h>

#include <Watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(Locker, IsRecursiveForItsOwner)
{
	pelk::test::Watchdog watchdog(20s);
	BLocker locker("recursive");
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), B_ERROR);
	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock());
	// A zero timeout succeeds because the caller already owns the lock and need not wait; it still
	// counts as a third level that needs its own Unlock.
	EXPECT_EQ(locker.LockWithTimeout(0), B_OK);
	EXPECT_EQ(locker.CountLocks(), 3);
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), find_thread(NULL));
	locker.Unlock();
	locker.Unlock();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.CountLocks(), 0);
	EXPECT_STREQ(locker.Name(), "recursive");
}

TEST(Locker, OtherThreadTimesOutWhileHeldAndGetsItAfterRelease)
{
	pelk::test::Watchdog watchdog(20s);
	BLocker locker;
	ASSERT_TRUE(locker.Lock());

	status_t whileHeld = B_OK;
	bool sawOwnerElsewhere = false;
	std::thread other([&] {
		// The timeout is in microseconds, so this waits 20 ms. The main thread keeps the lock
		// until after the join, so it cannot succeed.
		whileHeld = locker.LockWithTimeout(20000);
		// IsLocked() answers for the calling thread, so it is false here even though the main
		// thread holds the lock.
		sawOwnerElsewhere = !locker.IsLocked();
		locker.Unlock();  // not the owner: ignored
	});
	other.join();
	EXPECT_EQ(whileHeld, B_TIMED_OUT);
	EXPECT_TRUE(sawOwnerElsewhere);
	// Still one level: the other thread's Unlock() took nothing from the owner.
	EXPECT_EQ(locker.CountLocks(), 1);
	EXPECT_TRUE(locker.IsLocked());

	std::atomic<bool> acquired = false;
	std::thread waiter([&] {
		acquired = locker.Lock();
		locker.Unlock();
	});
	// The waiter may reach Lock() before or after this release; the result must be the same either
	// way.
	locker.Unlock();
	waiter.join();
	EXPECT_TRUE(acquired);
	EXPECT_EQ(locker.CountLocks(), 0);
}

TEST(Locker, KeepsCountersConsistentUnderContention)
{
	pelk::test::Watchdog watchdog(60s);
	BLocker locker;
	// A plain int on purpose: only the locker protects it, so a failure of exclusion can show up
	// as lost increments and a total below 8 * 2000 = 16000.
	int counter = 0;
	const int kThreads = 8;
	const int kRounds = 2000;
	std::vector<thread_id> threads;
	struct Work {
		BLocker* locker;
		int* counter;
	} work{&locker, &counter};
	for (int i = 0; i < kThreads; i++) {
		thread_id id = spawn_thread(
			[](void* data) -> int32 {
				Work* w = (Work*)data;
				for (int r = 0; r < kRounds; r++) {
					w->locker->Lock();
					w->locker->Lock();  // nested, as a looper's handlers do
					(*w->counter)++;
					w->locker->Unlock();
					w->locker->Unlock();
				}
				return 0;
			},
			"locker worker", B_NORMAL_PRIORITY, &work);
		ASSERT_GT(id, 0);
		threads.push_back(id);
		// A spawned thread stays suspended until it is resumed, and waiting for it below collects
		// its end.
		resume_thread(id);
	}
	for (thread_id id : threads) {
		status_t exitValue = -1;
		EXPECT_EQ(wait_for_thread(id, &exitValue), B_OK);
	}
	EXPECT_EQ(counter, kThreads * kRounds);
}

}  // namespace
