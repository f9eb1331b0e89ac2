// A second start of Pelk with nothing to hand over brings the running
// Pelk's window to the front: under openbox through the window manager
// (_NET_ACTIVE_WINDOW), without a window manager by taking the focus. A
// start with a PELK_DISPLAY that names no display is refused, even while a
// Pelk runs that it would otherwise hand over to.
#include "Command.h"
#include "Desktop.h"

#include <WaitUntil.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// Takes the line end off a tool's output, so that a window id can be compared as a plain string.
std::string
Trimmed(std::string text)
{
	while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
		text.pop_back();
	return text;
}

std::string
ActiveWindow()
{
	return Trimmed(runCommand({"xdotool", "getactivewindow"}).output);
}

// With -f, xdotool names the window that really holds the focus instead of climbing to a parent
// that has a WM_CLASS.
std::string
FocusedWindow()
{
	return Trimmed(runCommand({"xdotool", "getwindowfocus", "-f"}).output);
}

// Starts Pelk again, with STARTUP_ID as its DESKTOP_STARTUP_ID (none when
// empty), and returns its exit status.
int
StartAgain(const std::string& startupId)
{
	if (startupId.empty())
		unsetenv("DESKTOP_STARTUP_ID");
	else
		setenv("DESKTOP_STARTUP_ID", startupId.c_str(), 1);
	pid_t again = spawnCommand({PELK_PROGRAM});
	// The child got its environment at the spawn. Clearing the variable here keeps this id from
	// later children.
	unsetenv("DESKTOP_STARTUP_ID");
	return waitCommand(again);
}

class SecondStart : public testing::Test {
protected:
	void SetUp() override
	{
		if (!Desktop::available())
			GTEST_SKIP() << "no display";
		if (system("command -v openbox >/dev/null && command -v xmessage >/dev/null") != 0)
			GTEST_SKIP() << "openbox or xmessage is missing (apt-get install openbox x11-utils)";
		openbox = spawnCommand({"openbox", "--sm-disable"});
		ASSERT_TRUE(waitUntil(Desktop::windowManagerRuns)) << "openbox did not start";
		pelk = spawnCommand({PELK_PROGRAM});
		main = Desktop::findWindow("Pelk");
		other = spawnCommand({"xmessage", "-title", "Other", "on top of Pelk"});
		otherWindow = Desktop::findWindow("Other");
	}

	void TearDown() override
	{
		for (pid_t* process : {&other, &pelk, &openbox}) {
			// The test for a positive pid matters: kill(-1, ...) would signal every process the
			// user may signal.
			if (*process > 0) {
				kill(*process, SIGTERM);
				waitCommand(*process);
			}
		}
	}

	Watchdog watchdog{90s};
	pid_t openbox = -1, pelk = -1, other = -1;
	std::string main, otherWindow;
};

TEST_F(SecondStart, TheWindowManagerMakesTheMainWindowActive)
{
	// Without a time in the id, the running Pelk takes the X server's time.
	for (const char* startupId :
		{"", "launcher-4242-host-pelk-0", "launcher-4243-host-pelk-1_TIME"}) {
		runChecked({"xdotool", "windowactivate", "--sync", otherWindow});
		ASSERT_TRUE(waitUntil([&] { return ActiveWindow() == otherWindow; }));
		EXPECT_EQ(StartAgain(startupId), 0) << startupId;
		EXPECT_TRUE(waitUntil([&] { return ActiveWindow() == main; }))
			<< "startup id \"" << startupId << "\": the active window is " << ActiveWindow()
			<< ", Pelk's is " << main;
	}
}

TEST_F(SecondStart, WithoutAWindowManagerTheMainWindowTakesTheFocus)
{
	kill(openbox, SIGTERM);
	waitCommand(openbox);
	openbox = -1;
	runChecked({"xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"});
	ASSERT_FALSE(Desktop::windowManagerRuns());
	Desktop::focus(otherWindow);
	ASSERT_EQ(FocusedWindow(), otherWindow);
	EXPECT_EQ(StartAgain(""), 0);
	EXPECT_TRUE(waitUntil([&] { return FocusedWindow() == main; }))
		<< "the focus is on " << FocusedWindow() << ", Pelk's window is " << main;
}

TEST_F(SecondStart, AnUnknownDisplayIsRefusedBeforeTheHandOver)
{
	setenv("PELK_DISPLAY", "bogus", 1);
	CommandResult again = runCommand({"sh", "-c", std::string(PELK_PROGRAM) + " 2>&1"});
	unsetenv("PELK_DISPLAY");
	EXPECT_EQ(again.status, 2);
	EXPECT_NE(again.output.find("unknown PELK_DISPLAY value \"bogus\""), std::string::npos)
		<< again.output;
}

}  // namespace
