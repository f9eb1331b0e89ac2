/*
 * Checks which path find_directory gives for each kind of folder, and what it makes on disk when
 * asked to create it. The fixture points HOME at a temporary folder and clears XDG_CONFIG_HOME, so
 * each test starts from the default place and sets the variable itself if it needs another. The
 * environment is shared by the whole process, which is why the old values are put back afterwards.
 */
#include <FindDirectory.h>
#include <Path.h>

#include <TempDir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

using pelk::test::TempDir;

// Sets HOME and XDG_CONFIG_HOME for one test and restores them after.
class FindDirectoryTest : public testing::Test {
protected:
	void SetUp() override
	{
		fOldHome = Get("HOME");
		fOldConfig = Get("XDG_CONFIG_HOME");
		setenv("HOME", fHome.str().c_str(), 1);
		unsetenv("XDG_CONFIG_HOME");
	}
	void TearDown() override
	{
		Restore("HOME", fOldHome);
		Restore("XDG_CONFIG_HOME", fOldConfig);
	}

	static std::optional<std::string> Get(const char* name)
	{
		const char* value = getenv(name);
		// Copies the text, since a later setenv may invalidate the pointer from getenv. An unset
		// variable stays distinct from an empty one.
		return value != NULL ? std::optional<std::string>(value) : std::nullopt;
	}
	static void Restore(const char* name, const std::optional<std::string>& value)
	{
		// Tests whether a value was saved, not whether it has text, so a variable that was set but
		// empty becomes empty again.
		if (value)
			setenv(name, value->c_str(), 1);
		else
			unsetenv(name);
	}

	TempDir fHome;
	std::optional<std::string> fOldHome;
	std::optional<std::string> fOldConfig;
};

struct SettingsCase {
	const char* what;
	const char* xdgConfigHome;  // NULL: unset; "@" is replaced by the test folder
	const char* expectedUnderHome;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test.
class SettingsFolder : public FindDirectoryTest,
					   public testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFolder, FollowsXdgConfigHomeWhenAbsolute)
{
	const SettingsCase& c = GetParam();
	if (c.xdgConfigHome != NULL) {
		std::string value = c.xdgConfigHome;
		// "@/elsewhere/conf" becomes the test folder followed by "/elsewhere/conf". An empty value
		// is fine here, as index 0 of an empty std::string reads as a null character.
		if (value[0] == '@')
			value = fHome.str() + value.substr(1);
		setenv("XDG_CONFIG_HOME", value.c_str(), 1);
	}
	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK) << c.what;
	EXPECT_EQ(std::string(path.Path()), fHome.str() + c.expectedUnderHome) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFolder,
	testing::Values(SettingsCase{"unset", NULL, "/.config"}, SettingsCase{"empty", "", "/.config"},
		SettingsCase{"relative", "relative/config", "/.config"},
		SettingsCase{"absolute", "@/elsewhere/conf", "/elsewhere/conf"}));

TEST_F(FindDirectoryTest, CreateMakesOwnerOnlyFolders)
{
	setenv("XDG_CONFIG_HOME", (fHome.str() + "/a/b/config").c_str(), 1);
	BPath path;
	// Without create the path is still filled in, but nothing appears on disk.
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, false), B_OK);
	struct stat info;
	EXPECT_NE(stat(path.Path(), &info), 0) << "made without create";

	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	// Each parent made on the way gets mode 0700, not just the last folder.
	for (const char* folder : {"/a", "/a/b", "/a/b/config"}) {
		ASSERT_EQ(stat((fHome.str() + folder).c_str(), &info), 0) << folder;
		EXPECT_TRUE(S_ISDIR(info.st_mode));
		EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
	}
	// An existing folder keeps its mode.
	chmod(path.Path(), 0755);
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	stat(path.Path(), &info);
	EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST_F(FindDirectoryTest, AFileInTheFoldersPlaceFails)
{
	std::ofstream(fHome / ".config") << "not a folder";
	BPath path;
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, NULL), B_BAD_VALUE);
}

TEST_F(FindDirectoryTest, OtherFolders)
{
	BPath path;
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
	EXPECT_EQ(std::string(path.Path()), fHome.str());
	ASSERT_EQ(find_directory(B_USER_CACHE_DIRECTORY, &path), B_OK);
	EXPECT_EQ(std::string(path.Path()), fHome.str() + "/.cache");
	ASSERT_EQ(find_directory(B_SYSTEM_TEMP_DIRECTORY, &path), B_OK);
	// Only the leading slash is checked, so the test holds wherever the temporary folder lies.
	EXPECT_EQ(path.Path()[0], '/');
}

}  // namespace
