// The install as the README gives it: one build installed into two
// prefixes, and each tree's start script, a link to it and the desktop
// entry (as a desktop's launcher runs it, with bin/ on the PATH) start that
// tree's own program under a real X server.
#include "InstalledPelk.h"

#include <Watchdog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace pelk::test;

namespace {

fs::path
BuildFolder()
{
	return std::getenv("PELK_BINARY_DIR");
}

class InstallPrefixes : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sRoot = new TempDir("pelk-prefixes");
		for (const char* name : {"first", "second/deeper"}) {
			Outputs installed = runWithOutputs({PELK_CMAKE, "--install", BuildFolder().string(),
				"--prefix", (*sRoot / name).string()});
			ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
		}
	}

	static void TearDownTestSuite()
	{
		delete sRoot;
		sRoot = nullptr;
	}

	void SetUp() override
	{
		ASSERT_TRUE(Desktop::available()) << "run under tests/fixtures/with-xvfb.sh";
	}

	static fs::path prefix(const std::string& name) { return *sRoot / name; }
	static std::vector<fs::path> prefixes() { return {prefix("first"), prefix("second/deeper")}; }

	static TempDir* sRoot;
};

TempDir* InstallPrefixes::sRoot = nullptr;

TEST_F(InstallPrefixes, EachTreeHoldsTheProgramItsCommandsAndItsDesktopFiles)
{
	const std::vector<std::string> programs = {"bin/pelk", "bin/pelk-send", "libexec/pelk/Pelk",
		"libexec/pelk/NetPositive"};
	const std::vector<std::string> files = {"share/applications/pelk.desktop",
		"share/man/man1/pelk.1.gz", "share/man/man1/pelk-send.1.gz", "share/doc/pelk/copyright",
		"share/doc/pelk/changelog.gz"};
	for (const fs::path& tree : prefixes()) {
		SCOPED_TRACE(tree);
		for (const std::string& program : programs) {
			EXPECT_TRUE(fs::is_regular_file(tree / program)) << program;
			EXPECT_EQ(access((tree / program).c_str(), X_OK), 0) << program;
		}
		for (const std::string& file : files)
			EXPECT_TRUE(fs::is_regular_file(tree / file)) << file;
		// Every icon the build made, at its size in the icon theme.
		int icons = 0;
		for (const auto& made : fs::directory_iterator(BuildFolder() / "resources/icons")) {
			std::string place = iconPlace(made.path().filename().string());
			if (place.empty())
				continue;
			fs::path installed = tree / "share/icons/hicolor" / place;
			EXPECT_EQ(readFile(installed), readFile(made.path())) << installed;
			icons++;
		}
		EXPECT_GE(icons, 2);
	}
}

// The icons are installed by a rule over what the build wrote, so sizes
// added to the build need no rule of their own.
Outputs
InstallIcons(const TempDir& made, const TempDir& tree)
{
	return runWithOutputs({PELK_CMAKE, "-DPELK_ICONS_DIR=" + made.str(), "-DPELK_ICON_NAME=pelk",
		"-DCMAKE_INSTALL_PREFIX=" + tree.str(), "-P", PELK_INSTALL_ICONS_SCRIPT});
}

TEST(InstallIcons, EverySizeTheBuildWritesIsInstalled)
{
	TempDir made("pelk-icons-made"), tree("pelk-icons-tree");
	std::map<std::string, std::string> icons = {{"pelk-16.png", "16x16/apps/pelk.png"},
		{"pelk-48.png", "48x48/apps/pelk.png"}, {"pelk-256.png", "256x256/apps/pelk.png"},
		{"pelk.svg", "scalable/apps/pelk.svg"}};
	for (const auto& [file, place] : icons)
		std::ofstream(made / file) << file;
	std::ofstream(made / "other-32.png") << "not Pelk's";
	Outputs installed = InstallIcons(made, tree);
	ASSERT_EQ(installed.status, 0) << installed.err;
	for (const auto& [file, place] : icons)
		EXPECT_EQ(readFile(tree / ("share/icons/hicolor/" + place)), file) << place;
	int installedFiles = 0;
	for (const auto& entry : fs::recursive_directory_iterator(tree.path()))
		installedFiles += entry.is_regular_file();
	EXPECT_EQ(installedFiles, (int)icons.size());
}

// An install before the build would otherwise go without icons, unsaid.
TEST(InstallIcons, NoIconsIsAnError)
{
	TempDir made("pelk-icons-made"), tree("pelk-icons-tree");
	Outputs installed = InstallIcons(made, tree);
	EXPECT_NE(installed.status, 0);
	EXPECT_NE(installed.err.find("No icons in " + made.str()), std::string::npos) << installed.err;
	EXPECT_TRUE(fs::is_empty(tree.path()));
}

TEST_F(InstallPrefixes, StartScriptStartsItsOwnTreesProgram)
{
	Watchdog watchdog(150s);
	fs::path links = *sRoot / "elsewhere";
	fs::create_directories(links);
	fs::create_symlink(prefix("second/deeper") / "bin/pelk", links / "pelk");
	// A tree moved after its install (copied, so the others stay).
	fs::path moved = *sRoot / "moved/tree";
	fs::create_directories(moved);
	fs::copy(prefix("first"), moved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
	const struct {
		const char* how;
		fs::path tree;
		fs::path command;
	} starts[] = {
		{"first tree", prefix("first"), prefix("first") / "bin/pelk"},
		{"second tree", prefix("second/deeper"), prefix("second/deeper") / "bin/pelk"},
		{"a link to the second tree's script", prefix("second/deeper"), links / "pelk"},
		{"a moved tree", moved, moved / "bin/pelk"},
	};
	for (const auto& start : starts) {
		SCOPED_TRACE(start.how);
		InstalledPelk pelk(start.tree, {start.command.string()});
		pelk.expectStarted();
		if (HasFatalFailure())
			return;
		pelk.expectQuits();
	}
}

TEST_F(InstallPrefixes, DesktopEntryValidates)
{
	for (const fs::path& tree : prefixes()) {
		fs::path entry = tree / "share/applications/pelk.desktop";
		Outputs validated = runWithOutputs({"desktop-file-validate", entry.string()});
		EXPECT_EQ(validated.status, 0) << entry;
		// It exits with 0 even when it finds errors: it must say nothing.
		EXPECT_EQ(validated.out + validated.err, "") << entry;
	}
}

TEST_F(InstallPrefixes, DesktopEntryStartsPelkFromThePath)
{
	Watchdog watchdog(100s);
	for (const fs::path& tree : prefixes()) {
		SCOPED_TRACE(tree);
		InstalledPelk pelk(tree,
			{"gio", "launch", (tree / "share/applications/pelk.desktop").string()},
			(tree / "bin").string());
		pelk.expectStarted();
		if (HasFatalFailure())
			return;
		EXPECT_EQ(pelk.starterStatus(), 0) << "gio launch failed";
		pelk.expectQuits();
	}
}

}  // namespace
