// The Debian package as the README makes it (./run package), from a clean
// copy of the sources: its file list, its fields, lintian, stripped and
// hardened programs, and Pelk started from the unpacked package under a
// real X server. The build runs at a low priority on 4 jobs (the test
// claims 4 processors from CTest) so that it leaves the other tests room.
#include "InstalledPelk.h"

#include <Watchdog.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace pelk::test;

namespace {

// What the checkout holds (tracked files and new ones not ignored), as a
// fresh clone of it would, without any build folder.
void
CopySources(const fs::path& from, const fs::path& to)
{
	// With -z the names come unquoted and end in a zero byte, so a name with blanks, quotes or a
	// line break stays whole for the getline below.
	std::string listed = runChecked({"git", "-C", from.string(), "ls-files", "-z", "--cached",
		"--others", "--exclude-standard"});
	std::istringstream names(listed);
	for (std::string name; std::getline(names, name, '\0');) {
		fs::path source = from / name;
		// git still lists a tracked file that was deleted from the working tree. symlink_status
		// looks at the entry itself, so a link whose target is gone still counts as present and is
		// copied.
		if (!fs::exists(fs::symlink_status(source)))
			continue;  // deleted in the checkout
		fs::create_directories((to / name).parent_path());
		// Links are made again as links, not replaced by what they point to.
		fs::copy(source, to / name,
			fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing);
	}
}

// Splits at line breaks. A final line break adds no empty line, and empty text gives no lines at
// all, so a loop over the result then does nothing.
std::vector<std::string>
Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	return lines;
}

// Building is slow, so the package is made once for the suite and the tests share the static
// members. A failed build is kept as text in sFailure, and SetUp() then fails every test with that
// text instead of letting it run on a missing package.
class Package : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sRoot = new TempDir("pelk-package");
		fs::path sources = *sRoot / "pelk";
		CopySources(std::getenv("PELK_SOURCE_DIR"), sources);
		Outputs built = runWithOutputs({"nice", "-n", "10", (sources / "run").string(), "package"},
			environmentWith({"CMAKE_BUILD_PARALLEL_LEVEL=4"}), 900s);
		if (built.status != 0) {
			sFailure = "./run package failed with " + std::to_string(built.status) + ":\n"
				+ built.out + built.err;
			// sDeb is still empty here, and nothing was unpacked. That is harmless because SetUp()
			// stops each test before its body.
			return;
		}
		std::string architecture = runChecked({"dpkg", "--print-architecture"});
		// dpkg ends its answer with a line break, which would otherwise land in the file name:
		// "amd64\n" becomes "amd64", and the name ends in "_amd64.deb".
		architecture.pop_back();
		// The parentheses are needed because / binds tighter than +. PELK_VERSION has to be a
		// string literal, as it is joined to its neighbours by the compiler.
		sDeb = sources / "build/release" / ("pelk_" PELK_VERSION "_" + architecture + ".deb");
		if (!fs::is_regular_file(sDeb)) {
			sFailure = sDeb.string() + " was not made:\n" + built.out;
			return;
		}
		// Only unpacks the files. Nothing is installed on the machine and no maintainer script
		// runs.
		runChecked({"dpkg-deb", "-x", sDeb.string(), (*sRoot / "unpacked").string()});
	}

	static void TearDownTestSuite()
	{
		delete sRoot;
		sRoot = nullptr;
	}

	// A fatal failure in SetUp() makes GoogleTest skip the test's body.
	void SetUp() override { ASSERT_EQ(sFailure, ""); }

	static std::string field(const std::string& name)
	{
		std::string value = runChecked({"dpkg-deb", "-f", sDeb.string(), name});
		// Cuts the line breaks at the end: in "pelk\n" the last other character is at 3, so 4
		// characters are kept. If there is none, npos + 1 wraps to 0 and the result is empty.
		return value.substr(0, value.find_last_not_of('\n') + 1);
	}

	static fs::path unpacked() { return *sRoot / "unpacked"; }

	static TempDir* sRoot;
	static std::string sFailure;
	static fs::path sDeb;
};

TempDir* Package::sRoot = nullptr;
std::string Package::sFailure;
fs::path Package::sDeb;

// The comparison goes both ways: each file in the package must be expected, and afterwards each
// expected file must have been found.
TEST_F(Package, HoldsTheProgramsTheDesktopFilesTheManualAndTheDocuments)
{
	const std::set<std::string> programs = {"./usr/bin/pelk", "./usr/bin/pelk-send",
		"./usr/libexec/pelk/Pelk", "./usr/libexec/pelk/NetPositive"};
	std::set<std::string> files = {"./usr/share/applications/pelk.desktop",
		"./usr/share/man/man1/pelk.1.gz", "./usr/share/man/man1/pelk-send.1.gz",
		"./usr/share/doc/pelk/changelog.gz", "./usr/share/doc/pelk/copyright",
		"./usr/share/icons/hicolor/16x16/apps/pelk.png",
		"./usr/share/icons/hicolor/32x32/apps/pelk.png"};
	// Icons of other sizes may come with the build.
	auto isIcon = [](const std::string& path) {
		const std::string theme = "./usr/share/icons/hicolor/";
		if (path.rfind(theme, 0) != 0)
			return false;
		std::string place = path.substr(theme.size());
		// From "48x48/apps/pelk.png" this takes "48", and the whole place must then equal the one
		// iconPlace() gives for "pelk-48.png". A folder whose two numbers differ therefore does
		// not pass.
		std::string size = place.substr(0, place.find('x'));
		return place == iconPlace("pelk.svg") || place == iconPlace("pelk-" + size + ".png");
	};
	std::set<std::string> found;
	for (const std::string& line : Lines(runChecked({"dpkg-deb", "-c", sDeb.string()}))) {
		// "-rw-r--r-- root/root  337 2026-12-22 11:43 ./usr/share/..."
		std::istringstream words(line);
		std::string mode, owner, size, date, time, path;
		words >> mode >> owner >> size >> date >> time >> path;
		SCOPED_TRACE(line);
		EXPECT_EQ(owner, "root/root");
		// Folders are checked for owner and mode only, and are left out of the set of files found.
		if (mode[0] == 'd') {
			EXPECT_EQ(mode, "drwxr-xr-x");
			continue;
		}
		found.insert(path);
		if (programs.count(path)) {
			EXPECT_EQ(mode, "-rwxr-xr-x");
			continue;
		}
		// The first character counts too: a symbolic link's mode starts with "l", so a link in the
		// package fails here.
		EXPECT_EQ(mode, "-rw-r--r--");
		EXPECT_TRUE(files.count(path) || isIcon(path)) << "not expected in the package";
	}
	for (const std::set<std::string>& wanted : {programs, files})
		for (const std::string& path : wanted)
			EXPECT_TRUE(found.count(path)) << path << " is missing";
}

TEST_F(Package, FieldsNameItsVersionAndWhatItNeeds)
{
	EXPECT_EQ(field("Package"), "pelk");
	EXPECT_EQ(field("Version"), PELK_VERSION);
	EXPECT_EQ(field("Recommends"), "gnome-keyring, sound-theme-freedesktop");
	std::set<std::string> depends;
	std::istringstream list(field("Depends"));
	// Keeps the bare package names: " libcairo2 (>= 1.2)" loses its leading blank and is cut at
	// the next one, leaving "libcairo2". An entry without a version has no further blank and stays
	// whole.
	for (std::string entry; std::getline(list, entry, ',');) {
		entry.erase(0, entry.find_first_not_of(' '));
		depends.insert(entry.substr(0, entry.find(' ')));
	}
	// Those of the linked libraries, and what the library scan cannot see.
	for (const char* needed : {"libc6", "libstdc++6", "libx11-6", "libcairo2", "libssl3",
			 "libglib2.0-0", "libasound2", "libsndfile1", "xdg-utils", "fonts-liberation2"})
		EXPECT_TRUE(depends.count(needed)) << needed << " not in " << field("Depends");
	std::string description = field("Description");
	// rfind with position 0 can match only at the very start, so the name may still occur later in
	// the text.
	EXPECT_EQ(description.rfind("pelk", 0), std::string::npos)
		<< "the summary starts with the name";
	// The first line is the summary, so at least two lines must follow it.
	EXPECT_GT(Lines(description).size(), 2u) << "no long description";
}

TEST_F(Package, LintianFindsNoWarningOrError)
{
	Outputs linted = runWithOutputs({"lintian", "--fail-on", "warning,error", sDeb.string()},
		environmentWith({}), 300s);
	EXPECT_EQ(linted.status, 0);
	// Stricter than the exit status: a tag of a lesser kind, if lintian prints it, fails here as
	// well.
	EXPECT_EQ(linted.out, "");
	// Only its note that it runs as root (as the tests do) may stand on
	// standard error.
	for (const std::string& line : Lines(linted.err))
		EXPECT_EQ(line, "running with root privileges is not recommended!");
}

TEST_F(Package, ProgramsAreStrippedAndHardened)
{
	// usr/bin/pelk is left out because it is a script, which readelf cannot read.
	for (const char* program :
		{"usr/bin/pelk-send", "usr/libexec/pelk/Pelk", "usr/libexec/pelk/NetPositive"}) {
		SCOPED_TRACE(program);
		std::string path = (unpacked() / program).string();
		// -W stops readelf from folding its lines at 80 columns, so a plain search for a name is
		// enough.
		std::string sections = runChecked({"readelf", "-S", "-W", path});
		// The dynamic symbols, which the loader needs, are in .dynsym and do not match this.
		EXPECT_EQ(sections.find(".symtab"), std::string::npos) << "not stripped";
		EXPECT_EQ(sections.find(".debug_"), std::string::npos) << "debugging information left";
		EXPECT_EQ(sections.find(".comment"), std::string::npos) << "compiler notes left";
		// The two belong together: BIND_NOW has the loader resolve all symbols at the start, so
		// that the whole table of their addresses can be made read-only under GNU_RELRO.
		EXPECT_NE(runChecked({"readelf", "-l", "-W", path}).find("GNU_RELRO"), std::string::npos);
		EXPECT_NE(runChecked({"readelf", "-d", "-W", path}).find("BIND_NOW"), std::string::npos);
	}
}

TEST_F(Package, ChangelogAndProgramCarryThePackagesVersion)
{
	std::string changelog =
		runChecked({"zcat", (unpacked() / "usr/share/doc/pelk/changelog.gz").string()});
	// A Debian changelog begins with its newest entry, "name (version) ...", so the text up to the
	// first ")" is compared. Without a ")" the left side is empty and the test fails.
	EXPECT_EQ(changelog.substr(0, changelog.find(')') + 1), "pelk (" + field("Version") + ")");
	EXPECT_EQ(runChecked({(unpacked() / "usr/bin/pelk").string(), "--version"}),
		"Pelk " + field("Version") + "\n");
}

TEST_F(Package, UnpackedPelkStartsUnderX)
{
	ASSERT_TRUE(Desktop::available()) << "run under tests/fixtures/with-xvfb.sh";
	Watchdog watchdog(90s);
	InstalledPelk pelk(unpacked() / "usr", {(unpacked() / "usr/bin/pelk").string()});
	pelk.expectStarted();
	// A fatal failure inside expectStarted() returns only from that method, so the test has to
	// stop itself before it asks a Pelk that never came up to quit.
	if (HasFatalFailure())
		return;
	pelk.expectQuits();
}

}  // namespace
