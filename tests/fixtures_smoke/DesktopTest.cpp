// Runs inside tests/fixtures/with-xvfb.sh, against xmessage windows.
#include <Command.h>
#include <Desktop.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace pelk::test;
using namespace std::chrono_literals;

class DesktopTest : public testing::Test {
protected:
	// A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a display
	// that is not there.
	void SetUp() override { ASSERT_TRUE(Desktop::available()) << "not started by with-xvfb.sh"; }

	// A message window at (10, 20), 300 by 100, with the buttons "okay"
	// (exit status 7, the default) and "other" (8).
	pid_t ShowMessage(const std::string& title, const std::string& background)
	{
		return spawnCommand({"xmessage", "-title", title, "-geometry", "300x100+10+20", "-bg",
			background, "-buttons", "okay:7,other:8", "-default", "okay", "hello"});
	}

	Watchdog fWatchdog{60s};
	TempDir fDir;
};

TEST_F(DesktopTest, FindsAWindowWhereItWasCreatedAndShowsItsPixels)
{
	pid_t message = ShowMessage("Pelk fixture", "#d8d8d8");
	std::string window = Desktop::findWindow("Pelk fixture");
	Desktop::Geometry geometry = Desktop::geometry(window);
	EXPECT_EQ(geometry.x, 10);
	EXPECT_EQ(geometry.y, 20);
	EXPECT_EQ(geometry.width, 300);
	EXPECT_EQ(geometry.height, 100);

	std::string shot = (fDir / "shot.png").string();
	Desktop::screenshot(window, shot);
	// 216 is 0xd8, the grey of the background given to xmessage; (2, 2) lies in the corner, away
	// from the text and the buttons.
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 2, 2), {216, 216, 216}));
	EXPECT_EQ(Desktop::differingPixels(shot, shot), 0);

	// The key goes to the focused window, so focus comes first. Return then presses the default
	// button "okay", which ends xmessage with status 7.
	Desktop::focus(window);
	Desktop::key("Return");
	EXPECT_EQ(waitCommand(message), 7);
}

TEST_F(DesktopTest, ClicksLandWhereAimed)
{
	pid_t message = ShowMessage("Pelk click", "white");
	// The returned window is not needed, as the click uses screen coordinates. The call still has
	// to come first: it throws unless the window is found.
	Desktop::findWindow("Pelk click");
	// The window's origin (10, 20) plus the offset (65, 83) inside it gives the screen point (75,
	// 103).
	Desktop::click(10 + 65, 20 + 83);  // on "other"
	EXPECT_EQ(waitCommand(message), 8);
}

TEST_F(DesktopTest, TellsDifferentPicturesApart)
{
	pid_t grey = ShowMessage("Pelk grey", "#d8d8d8");
	std::string greyShot = (fDir / "grey.png").string();
	Desktop::screenshot(Desktop::findWindow("Pelk grey"), greyShot);
	// xmessage stays until it is answered or killed. Waiting for it as well makes sure that the
	// grey window's process is gone before the white one opens at the same place.
	kill(grey, SIGTERM);
	waitCommand(grey);

	pid_t white = ShowMessage("Pelk white", "white");
	std::string whiteShot = (fDir / "white.png").string();
	Desktop::screenshot(Desktop::findWindow("Pelk white"), whiteShot);
	kill(white, SIGTERM);
	waitCommand(white);

	// The windows have 300 x 100 = 30000 pixels and differ in background, so far more than 1000
	// must change even though the text is the same.
	EXPECT_GT(Desktop::differingPixels(greyShot, whiteShot), 1000);
	// The process has already been waited for, so its window must no longer be found; the short
	// limit keeps this expected failure quick.
	EXPECT_THROW(Desktop::findWindow("Pelk white", 100ms), std::runtime_error);
}
