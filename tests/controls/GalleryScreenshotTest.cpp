// The gallery on a real X server (tests/fixtures/with-xvfb.sh): its window
// and the file panel it opens, screenshot into the test-output folder and
// checked at a few pixels.
#include <Command.h>
#include <Desktop.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

using namespace pelk::test;

namespace {

std::filesystem::path
OutputFolder()
{
	const char* binary = std::getenv("PELK_BINARY_DIR");
	std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-output";
	std::filesystem::create_directories(folder);
	return folder;
}

class GalleryTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Desktop::available()) << "run under tests/fixtures/with-xvfb.sh";
		gallery = spawnCommand({GALLERY_PATH});
	}

	void TearDown() override
	{
		kill(gallery, SIGTERM);
		waitCommand(gallery);
	}

	Watchdog watchdog{std::chrono::seconds(60)};
	pid_t gallery = -1;
};

TEST_F(GalleryTest, EveryControlShowsInTheClassicLook)
{
	std::string window = Desktop::findWindow("Gallery");
	Desktop::focus(window);
	std::string shot = (OutputFolder() / "gallery.png").string();
	// Once the window is active, the focused "Server" field wears the blue
	// mark (its inner ring starts at 71 across, 59 down is its middle).
	bool marked = false;
	for (int tries = 0; tries < 100 && !marked; tries++) {
		Desktop::screenshot(window, shot);
		marked = Desktop::near(Desktop::pixel(shot, 71, 59), {0, 0, 229}, 60);
	}
	EXPECT_TRUE(marked) << "no blue focus mark on the focused field";

	Desktop::Geometry size = Desktop::geometry(window);
	EXPECT_EQ(size.width, 440);
	EXPECT_EQ(size.height, 360);
	Desktop::Color panel{216, 216, 216};
	// Between the form and the list.
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 210, 200), panel));
	// The inside of the "Server" field (50..68 down), right of its text: white.
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 185, 59), {255, 255, 255}));
	// The default button "Ok" (70..130 across, 305..325 down): a dark ring
	// two pixels deep at its left edge.
	EXPECT_LT(Desktop::pixel(shot, 70, 315).red, 128);
	EXPECT_LT(Desktop::pixel(shot, 71, 315).red, 128);
	// The "Cancel" button beside it: one dark pixel, then its light bevel.
	EXPECT_LT(Desktop::pixel(shot, 140, 315).red, 128);
	EXPECT_GT(Desktop::pixel(shot, 141, 315).red, 216);
}

TEST_F(GalleryTest, TheBrowseButtonOpensTheFilePanel)
{
	std::string window = Desktop::findWindow("Gallery");
	Desktop::focus(window);
	Desktop::Geometry at = Desktop::geometry(window);
	// The "..." button of the Options box.
	Desktop::click(at.x + 5 + 165 + 10, at.y + 25 + 160 + 75 + 10);
	std::string panel = Desktop::findWindow("Open");
	std::string shot = (OutputFolder() / "gallery-file-panel.png").string();
	Desktop::screenshot(panel, shot);
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 4, 4), {216, 216, 216}));
	// The path field along the top (8 to 411 across, from 8 down): white
	// inside, right of the path; the list below it.
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 400, 17), {255, 255, 255}));
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 400, 31), {216, 216, 216}));
}

}  // namespace
