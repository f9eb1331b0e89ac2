// The launch time in a startup id, as the running Pelk reads it when a
// second start asks it to show its window.
#include <x11/X11StartupTime.h>

#include <gtest/gtest.h>

namespace {

struct StartupIdCase {
	const char* id;
	bool hasTime;
	unsigned long time;
};

TEST(StartupTime, ComesFromTheTimePartOfTheId)
{
	const StartupIdCase cases[] = {
		{"xfce4-panel-1234-host-pelk-0_TIME8812042", true, 8812042},
		{"_TIME1", true, 1},
		{"a_TIME5_TIME77", true, 77},  // the last one counts
		{"gnome-shell-1-host-pelk-2_TIME4294967295", true, 4294967295ul},
		{"x_TIME12 trailing", true, 12},  // digits up to the first other byte
		{"launcher-4242-host-pelk-0", false, 0},
		{"", false, 0},
		{"x_TIME", false, 0},
		{"x_TIMEabc", false, 0},
		{"x_TIME0", false, 0},           // CurrentTime is no time
		{"x_TIME4294967296", false, 0},  // beyond 32 bits
		{"x_TIME99999999999999999999999", false, 0},
		{"x_time123", false, 0},
	};
	for (const StartupIdCase& c : cases) {
		unsigned long time = 0;
		EXPECT_EQ(x11_startup_time(c.id, &time), c.hasTime) << c.id;
		EXPECT_EQ(time, c.time) << c.id;  // untouched without a time
	}
}

}  // namespace
