/*
 * Checks in a death test that a watchdog aborts a part sleeping far past its 100 ms limit, and
 * names that part.
 */
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

TEST(WatchdogDeathTest, AbortsATestThatRunsPastItsLimit)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(
		{
			Watchdog watchdog(100ms, "the hanging part");
			std::this_thread::sleep_for(60s);
		},
		"Watchdog: the hanging part did not finish within 0.1 s");
}
