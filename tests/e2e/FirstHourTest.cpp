// What a new user meets in the first hour, on a 1920 x 1080 screen under a
// window manager (openbox): at scale 2 the windows come up inside the
// screen, the editor with its "Ok" and "Cancel" on it; the question that
// "Remove" asks has a title and belongs to the main window.
// Screenshots go to ${PELK_BINARY_DIR}/test-output.
#include "Command.h"
#include "Desktop.h"
#include "TempDir.h"

#include <File.h>
#include <Message.h>

#include <WaitUntil.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace pelk::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

fs::path
OutputFolder()
{
	const char* binary = std::getenv("PELK_BINARY_DIR");
	fs::path folder = fs::path(binary ? binary : ".") / "test-output";
	fs::create_directories(folder);
	return folder;
}

// The window's inside on the screen, in device pixels, as the X server
// has it (xdotool's geometry counts the window manager's frame twice).
struct Inside {
	int left, top, right, bottom;
};

int
Field(const std::string& info, const std::string& name)
{
	size_t at = info.find(name);
	return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
}

Inside
InsideOf(const std::string& window)
{
	std::string info = runChecked({"xwininfo", "-id", window});
	int left = Field(info, "Absolute upper-left X:"), top = Field(info, "Absolute upper-left Y:");
	return {left, top, left + Field(info, "Width:") - 1, top + Field(info, "Height:") - 1};
}

class FirstHour : public testing::Test {
protected:
	void SetUp() override
	{
		if (!Desktop::available())
			GTEST_SKIP() << "no display";
		if (system("command -v openbox >/dev/null") != 0)
			GTEST_SKIP() << "openbox is missing (apt-get install openbox)";
		setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
		openbox = spawnCommand({"openbox", "--sm-disable"});
		ASSERT_TRUE(waitUntil(Desktop::windowManagerRuns)) << "openbox did not start";
	}

	void TearDown() override
	{
		for (pid_t* process : {&pelk, &openbox}) {
			if (*process > 0) {
				kill(*process, SIGTERM);
				waitCommand(*process);
			}
		}
		unsetenv("GDK_SCALE");
	}

	// One mailbox in the settings file, as a save leaves it.
	void WriteOneMailbox(const char* host, const char* user)
	{
		BMessage settings('SvSr');
		settings.AddInt32("pelk:length", 1);
		settings.AddString("hostname", host);
		settings.AddString("username", user);
		settings.AddString("password", "");
		settings.AddInt32("frequency", 60);
		settings.AddString("audio_file", "");
		settings.AddString("command", "");
		BFile file((config.path() / "Pelk.conf").c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(settings.Flatten(&file), B_OK);
	}

	static void ClickIn(const std::string& window, int x, int y)
	{
		Inside inside = InsideOf(window);
		Desktop::click(inside.left + x, inside.top + y);
	}

	Watchdog watchdog{90s};
	TempDir config{"pelk-first-hour"};
	pid_t openbox = -1, pelk = -1;
};

TEST_F(FirstHour, AtScaleTwoTheEditorKeepsOkAndCancelOnTheScreen)
{
	setenv("GDK_SCALE", "2", 1);
	pelk = spawnCommand({PELK_PROGRAM});
	std::string main = Desktop::findWindow("Pelk");
	// The main window fits where it was made; the editor, made at (200,
	// 200) units and 526 high, would end at 1452 and comes up moved up.
	Inside mainInside = InsideOf(main);
	EXPECT_LT(std::abs(mainInside.left - 200), 5);
	EXPECT_LT(std::abs(mainInside.top - 200), 30);

	ClickIn(main, 2 * 25, 2 * 340);  // "Add"
	std::string editor = Desktop::findWindow("Add Server");
	Inside editorInside = InsideOf(editor);
	EXPECT_GE(editorInside.top, 0);
	EXPECT_LE(editorInside.bottom, 1079);
	EXPECT_LT(std::abs(editorInside.left - 400), 5) << "only moved up";
	EXPECT_EQ(editorInside.bottom - editorInside.top + 1, 1052) << "the size is kept";

	std::string shot = (OutputFolder() / "first-hour-editor-at-2.png").string();
	runChecked({"import", "-window", "root", "PNG24:" + shot});
	// "Ok" and "Cancel" (at (95, 505) and (164, 505) units in the editor)
	// show as buttons on the screen: their light face, not the black root.
	for (int x : {95, 164}) {
		Desktop::Color face =
			Desktop::pixel(shot, editorInside.left + 2 * x - 20, editorInside.top + 2 * 505 - 8);
		EXPECT_GT(face.red, 150) << "the button at " << x << " is not on the screen";
	}
}

TEST_F(FirstHour, RemoveAsksInATitledAlertThatBelongsToTheMainWindow)
{
	WriteOneMailbox("pop.example.invalid", "alice");
	pelk = spawnCommand({PELK_PROGRAM});
	std::string main = Desktop::findWindow("Pelk");
	ClickIn(main, 50, 50);   // the row
	ClickIn(main, 87, 340);  // "Remove"
	std::string alert = Desktop::findWindow("Pelk: remove mailbox");
	std::string owner = runChecked({"xprop", "-id", alert, "WM_TRANSIENT_FOR"});
	std::ostringstream mainHex;
	mainHex << "0x" << std::hex << std::stoul(main);
	EXPECT_NE(owner.find("window id # " + mainHex.str()), std::string::npos)
		<< owner << " (the main window is " << mainHex.str() << ")";

	Desktop::focus(alert);
	Desktop::key("Escape");
	EXPECT_TRUE(waitUntil([&] {
		return runCommand(
			{"xdotool", "search", "--onlyvisible", "--name", "^Pelk: remove mailbox$"})
			.output.empty();
	})) << "Escape does not close the question";
	std::this_thread::sleep_for(300ms);
	BFile file((config.path() / "Pelk.conf").c_str(), B_READ_ONLY);
	BMessage saved;
	ASSERT_EQ(saved.Unflatten(&file), B_OK);
	EXPECT_EQ(saved.FindInt32("pelk:length"), 1) << "Escape removed the mailbox";
}

}  // namespace
