// The desktop's sounds by name (XDG Sound Theme): which file a name finds
// in a personal and a system data folder made for each case, and the
// freedesktop theme's new-mail sound where the package is installed.
#include <LayerSoundTheme.h>

#include <TempDir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row of the table: the test creates files, looks up wanted and compares the answer with
// found. Both files and found start with home/ or system/, so one split turns either into a real
// path.
struct ThemeCase {
	const char* name;
	std::vector<std::string> files;  // "home/..." or "system/...", under sounds/freedesktop/
	std::string indexTheme;          // the system theme's index.theme ("": none)
	const char* wanted;
	const char* found;  // "" for none
};

const ThemeCase kThemeCases[] = {
	{"the exact name", {"system/stereo/message-new-email.oga", "system/stereo/message.oga"}, "",
		"message-new-email", "system/stereo/message-new-email.oga"},
	{"less the last word", {"system/stereo/message.oga"}, "", "message-new-email",
		"system/stereo/message.oga"},
	{"the personal folder first", {"home/stereo/message.wav", "system/stereo/message.oga"}, "",
		"message", "home/stereo/message.wav"},
	{"disabled by the user", {"home/stereo/message.disabled", "system/stereo/message.oga"}, "",
		"message-new-email", ""},
	{"the folders of index.theme", {"system/stereo/bell.oga", "system/mono/bell.ogg"},
		"[Sound Theme]\nName=Mono\nDirectories=mono\n", "bell", "system/mono/bell.ogg"},
	{"no such sound", {"system/stereo/bell.oga"}, "", "message-new-email", ""},
	{"not a sound file", {"system/stereo/message.txt"}, "", "message", ""},
};

class SoundTheme : public testing::TestWithParam<ThemeCase> {};

TEST_P(SoundTheme, FindsTheFileTheRulesName)
{
	const ThemeCase& c = GetParam();
	pelk::test::TempDir root{"pelk-sound-theme"};
	fs::path home = root.path() / "home", system = root.path() / "system";
	for (const std::string& file : c.files) {
		// "home/stereo/message.wav" gives top "home" and the rest "stereo/message.wav". An entry
		// without a slash would make the second substr throw.
		std::string top = file.substr(0, file.find('/'));
		fs::path path = root.path() / top / "sounds" / "freedesktop" / file.substr(top.size() + 1);
		fs::create_directories(path.parent_path());
		std::ofstream(path) << "sound";
	}
	// The stream creates no folders, so a row with an indexTheme must also list a system/ file.
	if (!c.indexTheme.empty())
		std::ofstream(system / "sounds" / "freedesktop" / "index.theme") << c.indexTheme;
	setenv("XDG_DATA_HOME", home.c_str(), 1);
	setenv("XDG_DATA_DIRS", system.c_str(), 1);

	std::string want;
	// With an empty found, want stays empty and the lookup must return an empty string.
	if (c.found[0] != '\0') {
		std::string found = c.found;
		std::string top = found.substr(0, found.find('/'));
		want =
			(root.path() / top / "sounds" / "freedesktop" / found.substr(top.size() + 1)).string();
	}
	// EXPECT, not ASSERT, so a mismatch still reaches the unsetenv calls below.
	EXPECT_EQ(std::string(layer_theme_sound(c.wanted).String()), want) << c.name;
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_DATA_DIRS");
}

INSTANTIATE_TEST_SUITE_P(Table, SoundTheme, testing::ValuesIn(kThemeCases),
	[](const testing::TestParamInfo<ThemeCase>& info) {
		// GoogleTest takes only letters, digits and underscores here, and names must be unique:
		// "no such sound" becomes no_such_sound.
		std::string name;
		for (char c : std::string(info.param.name))
			name += isalnum((unsigned char)c) ? c : '_';
		return name;
	});

// With the system's folders, as a user's desktop has them.
TEST(SoundThemeOfTheSystem, NewMailIsTheFreedesktopMessage)
{
	const char* message = "/usr/share/sounds/freedesktop/stereo/message.oga";
	if (!fs::exists(message))
		GTEST_SKIP() << "sound-theme-freedesktop is not installed";
	pelk::test::TempDir home{"pelk-sound-home"};
	// Copied into a string because the setenv below may invalidate getenv's pointer.
	std::string oldHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
	setenv("HOME", home.str().c_str(), 1);
	unsetenv("XDG_DATA_HOME");
	unsetenv("XDG_DATA_DIRS");
	EXPECT_STREQ(layer_theme_sound("message-new-email").String(), message);
	setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
