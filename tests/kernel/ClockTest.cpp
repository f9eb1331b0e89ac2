/*
 * Checks measured time against the sleep asked for, and the real-time clock against time().
 */
#include <OS.h>

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(Clock, SystemTimeIsMonotonicAndSnoozeSleepsAtLeastItsTime)
{
	bigtime_t before = system_time();
	EXPECT_EQ(snooze(20000), B_OK);
	bigtime_t after = system_time();
	EXPECT_GE(after - before, 20000);
	EXPECT_EQ(snooze(0), B_OK);
	EXPECT_EQ(snooze(-5), B_OK);
}

TEST(Clock, RealTimeIsMicrosecondsSinceTheEpoch)
{
	bigtime_t now = real_time_clock_usecs();
	bigtime_t seconds = (bigtime_t)time(NULL);
	// A second may turn between the two readings, so a difference of one is allowed.
	EXPECT_LE(now / 1000000 - seconds, 1);
	EXPECT_GE(now / 1000000 - seconds, -1);
}

}  // namespace
