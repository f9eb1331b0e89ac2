/*
 * Follows threads of the kit from their suspended start to the exit value, and compares what the
 * kit reports with what Linux shows under /proc/self. Where a test must examine a living thread, a
 * shared Gate holds it in a loop until the test opens it. Threads that only return a value cover
 * waiting and cleanup, and the loops that poll for an end rely on the test's Watchdog to stop a
 * hang.
 */
#include <OS.h>

#include <Watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The names of this process's threads, as the system shows them.
std::multiset<std::string>
system_thread_names()
{
	// A multiset, because several threads may have the same name and the tests count them.
	std::multiset<std::string> names;
	DIR* tasks = opendir("/proc/self/task");
	if (tasks == NULL)
		return names;
	while (dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		// A thread may end between the listing and this open; its name is then inserted as an
		// empty string.
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string name;
		std::getline(comm, name);
		names.insert(name);
	}
	closedir(tasks);
	return names;
}

int
system_thread_count()
{
	std::ifstream status("/proc/self/status");
	std::string line;
	while (std::getline(status, line)) {
		// The label has 8 characters and stoi skips the blanks after it, so "Threads:\t5" gives 5.
		if (line.rfind("Threads:", 0) == 0)
			return std::stoi(line.substr(8));
	}
	return -1;
}

// Waits (under the test's watchdog) until every spawned thread has ended.
void
wait_until_no_thread_runs()
{
	// A spawned thread counts even while suspended, so one that is never resumed would keep this
	// loop going.
	while (count_running_threads() != 0)
		snooze(1000);
}

// The pointer itself carries the number, so no memory has to outlive the call.
int32
return_data(void* data)
{
	return (int32)(intptr_t)data;
}

// A thread that runs until its gate opens.
struct Gate {
	// Both flags are atomic because the test and the thread share them. A Gate on a test's stack
	// must outlive its thread, so the test waits for the thread before it returns.
	std::atomic<bool> open = false;
	std::atomic<bool> started = false;
};

int32
wait_at_gate(void* data)
{
	Gate* gate = (Gate*)data;
	gate->started = true;
	while (!gate->open)
		snooze(1000);
	return 7;
}

TEST(Thread, StartsSuspendedAndRunsOnResume)
{
	pelk::test::Watchdog watchdog(20s);
	Gate gate;
	thread_id id = spawn_thread(wait_at_gate, "suspended", B_NORMAL_PRIORITY, &gate);
	ASSERT_GT(id, 0);
	EXPECT_EQ(count_running_threads(), 1);
	// Gives a thread that started too early 20 ms to show itself.
	snooze(20000);
	EXPECT_FALSE(gate.started) << "ran before resume_thread";

	EXPECT_EQ(resume_thread(id), B_OK);
	// The gate is still closed, so the thread cannot have ended: the refusal is for a running
	// thread.
	EXPECT_EQ(resume_thread(id), B_BAD_THREAD_STATE);
	while (!gate.started)
		snooze(1000);
	gate.open = true;
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(id, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
	EXPECT_EQ(count_running_threads(), 0);
}

TEST(Thread, WaitGivesTheExitValueAlsoAfterTheEnd)
{
	pelk::test::Watchdog watchdog(20s);
	thread_id id = spawn_thread(return_data, "quick", B_LOW_PRIORITY, (void*)(intptr_t)-42);
	ASSERT_GT(id, 0);
	ASSERT_EQ(resume_thread(id), B_OK);
	// The thread has ended before anyone waits for it, so its exit value must have been kept.
	wait_until_no_thread_runs();
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(id, &exitValue), B_OK);
	EXPECT_EQ(exitValue, -42);
}

TEST(Thread, WaitingForANeverResumedThreadResumesIt)
{
	pelk::test::Watchdog watchdog(20s);
	thread_id id = spawn_thread(return_data, "never resumed", B_NORMAL_PRIORITY, (void*)5);
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(id, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 5);
}

TEST(Thread, UnknownIdsAndBadArgumentsAreRefused)
{
	// A value no call here returns; it shows that a failed wait leaves the variable alone.
	status_t exitValue = 99;
	EXPECT_EQ(wait_for_thread(1 << 30, &exitValue), B_BAD_THREAD_ID);
	EXPECT_EQ(exitValue, 99);
	// A thread that waits for itself is refused, as it would otherwise block forever.
	EXPECT_EQ(wait_for_thread(find_thread(NULL), &exitValue), B_BAD_THREAD_ID);
	EXPECT_EQ(resume_thread(1 << 30), B_BAD_THREAD_ID);
	EXPECT_EQ(rename_thread(1 << 30, "x"), B_BAD_THREAD_ID);
	EXPECT_EQ(spawn_thread(NULL, "no function", B_NORMAL_PRIORITY, NULL), B_BAD_VALUE);
	EXPECT_EQ(find_thread("no thread has this name"), B_NAME_NOT_FOUND);
}

TEST(Thread, NamesAreTheSystemsThreadNames)
{
	pelk::test::Watchdog watchdog(20s);
	Gate gate;
	thread_id id = spawn_thread(wait_at_gate, "check_mail_thread", B_NORMAL_PRIORITY, &gate);
	ASSERT_GT(id, 0);
	// The name has 17 bytes. The system shows the first 15, while find_thread still goes by the
	// full name.
	EXPECT_EQ(system_thread_names().count("check_mail_thre"), 1u)
		<< "the name is cut to the system's 15 bytes";
	EXPECT_EQ(find_thread("check_mail_thread"), id);

	EXPECT_EQ(rename_thread(id, "renamed"), B_OK);
	EXPECT_EQ(system_thread_names().count("renamed"), 1u);
	EXPECT_EQ(find_thread("renamed"), id);
	EXPECT_EQ(find_thread("check_mail_thread"), B_NAME_NOT_FOUND);

	// 14 ASCII bytes and a two-byte character: the cut keeps the character whole.
	EXPECT_EQ(rename_thread(id, "abcdefghijklmn\xC3\xA9"), B_OK);
	// The name has 16 bytes, one too many, and a cut at 15 would leave half of the é; so both its
	// bytes go and 14 remain.
	EXPECT_EQ(system_thread_names().count("abcdefghijklmn"), 1u);

	resume_thread(id);
	gate.open = true;
	EXPECT_EQ(wait_for_thread(id, NULL), B_OK);
	EXPECT_EQ(find_thread("abcdefghijklmn\xC3\xA9"), B_NAME_NOT_FOUND);
}

int32
report_own_id(void* data)
{
	*(thread_id*)data = find_thread(NULL);
	return 0;
}

TEST(Thread, EveryThreadKnowsItsOwnId)
{
	pelk::test::Watchdog watchdog(20s);
	thread_id mainId = find_thread(NULL);
	EXPECT_GT(mainId, 0);
	EXPECT_EQ(find_thread(NULL), mainId);

	thread_id seen = 0;
	thread_id id = spawn_thread(report_own_id, "own id", B_NORMAL_PRIORITY, &seen);
	resume_thread(id);
	wait_for_thread(id, NULL);
	// wait_for_thread has returned, so the thread's write to "seen" is complete.
	EXPECT_EQ(seen, id);

	// A thread that the kit did not make gets an id of its own too.
	thread_id foreign = 0;
	thread_id foreignAgain = 0;
	// Asks twice to show that the id stays with the thread and is not made anew on each call.
	std::thread other([&] {
		foreign = find_thread(NULL);
		foreignAgain = find_thread(NULL);
	});
	other.join();
	EXPECT_GT(foreign, 0);
	EXPECT_EQ(foreign, foreignAgain);
	EXPECT_NE(foreign, mainId);
	EXPECT_NE(foreign, id);
}

// The mail checker spawns a thread per mailbox every minute and never
// waits for one: such threads must leave nothing behind.
TEST(Thread, UnwaitedThreadsLeaveNothingBehind)
{
	pelk::test::Watchdog watchdog(120s);
	// Taken after the watchdog is set up, so a thread of its own would be in both counts.
	int before = system_thread_count();
	ASSERT_GT(before, 0);
	const int kThreads = 2000;
	for (int i = 0; i < kThreads; i++) {
		thread_id id = spawn_thread(return_data, "short-lived", B_NORMAL_PRIORITY, NULL);
		ASSERT_GT(id, 0) << "spawn " << i << ": " << strstatus(id);
		ASSERT_EQ(resume_thread(id), B_OK);
	}
	wait_until_no_thread_runs();
	// A detached thread leaves the system's list a moment after it ends.
	while (system_thread_count() > before)
		snooze(1000);
	EXPECT_EQ(system_thread_count(), before);
	EXPECT_EQ(find_thread("short-lived"), B_NAME_NOT_FOUND);
}

// The child process exits with at least one thread polling its gate and another never resumed, and
// must still end with code 0. The "threadsafe" style runs the test program afresh for the child
// instead of only forking.
TEST(ThreadDeathTest, ThreadsStillRunningAtExitDoNotCrashIt)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			static Gate gate;  // never opened
			for (int i = 0; i < 4; i++)
				resume_thread(
					spawn_thread(wait_at_gate, "still running", B_NORMAL_PRIORITY, &gate));
			while (!gate.started)
				snooze(1000);
			spawn_thread(wait_at_gate, "still suspended", B_NORMAL_PRIORITY, &gate);
			exit(0);
		},
		testing::ExitedWithCode(0), "");
}

}  // namespace
