// Settings files the program cannot use, and saves that cannot complete: the
// user is told where the Parts say so, and a file is never lost to a save
// that failed.
#include "AppRunner.h"
#include "Command.h"
#include "Watchdog.h"

#include <sys/mount.h>

#include <random>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const Mailbox kStored{"pop.example.com", "alice", "", 5, "/tmp/ding.wav", "echo hi"};

std::filesystem::perms permissionsOf(const std::filesystem::path& path)
{
	return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

// The folder holds only these names.
void expectFolderHolds(const std::filesystem::path& folder, std::vector<std::string> names)
{
	std::vector<std::string> found;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		found.push_back(entry.path().filename().string());
	std::sort(found.begin(), found.end());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(found, names);
}

// No alert came before the main window: the load alert blocks the start.
void expectOnlyTheMainWindow()
{
	EXPECT_EQ(be_app->CountWindows(), 1);
	EXPECT_NE(dynamic_cast<pelkWindow*>(be_app->WindowAt(0)), nullptr);
}

}  // namespace

TEST(SettingsFile, MissingFileIsAFirstStartAndTheSaveCreatesItOwnerOnly)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	// Left by a save that died: the new file must not inherit its rights.
	writeFile(env.configDir() / "Pelk.conf.new", "half a save");
	chmod((env.configDir() / "Pelk.conf.new").c_str(), 0644);

	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	expectOnlyTheMainWindow();
	EXPECT_TRUE(app.mailboxes().empty());
	app.quit();

	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_EQ(fieldNames(saved), std::vector<std::string>{"pelk:length"});
	EXPECT_EQ(saved.FindInt32("pelk:length"), 0);
	EXPECT_EQ(permissionsOf(env.settingsFile()),
		std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
	expectFolderHolds(env.configDir(), {"Pelk.conf"});
}

// Bytes that are no flattened message give an empty list and no alert; the
// next save writes a proper file.
TEST(SettingsFile, RandomBytesGiveAnEmptyListWithoutAlert)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	std::mt19937 random(1234);
	std::string bytes(5000, '\0');
	for (char& byte : bytes)
		byte = (char)random();
	writeFile(env.settingsFile(), bytes);

	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	expectOnlyTheMainWindow();
	EXPECT_TRUE(app.mailboxes().empty());
	app.quit();
	BMessage saved;
	EXPECT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_EQ(saved.FindInt32("pelk:length"), 0);
}

// A file the user cannot read is reported, not taken for an empty list.
// Tests run as root, who reads everything: the program runs as "nobody".
TEST(SettingsFile, UnreadableFileIsReported)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(), {kStored}, 1);
	const uid_t nobody = 65534;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(env.root()))
		ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
	ASSERT_EQ(chown(env.root().c_str(), nobody, nobody), 0);
	chmod(env.settingsFile().c_str(), 0);
	ASSERT_EQ(seteuid(nobody), 0) << strerror(errno);
	struct BackToRoot {
		~BackToRoot() { EXPECT_EQ(seteuid(0), 0); }
	} backToRoot;
	ASSERT_EQ(open(env.settingsFile().c_str(), O_RDONLY), -1);

	AppRunner app;
	app.expectAlert("File load error", "ok");
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_TRUE(app.mailboxes().empty());
	app.quit();
}

// A folder where the file should be: the load says so, the save fails with
// "File Error" and leaves the folder and what is in it as they were.
TEST(SettingsFile, FolderInTheFilesPlace)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	std::filesystem::create_directory(env.settingsFile());
	writeFile(env.settingsFile() / "keep.txt", "mine");

	AppRunner app;
	app.expectAlert("File load error", "ok");
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_TRUE(app.mailboxes().empty());
	be_app->PostMessage(B_QUIT_REQUESTED);
	app.expectAlert("File Error", "fuck");
	app.joinAfterQuit();

	EXPECT_TRUE(std::filesystem::is_directory(env.settingsFile()));
	EXPECT_EQ(readFile(env.settingsFile() / "keep.txt"), "mine");
	expectFolderHolds(env.configDir(), {"Pelk.conf"});
}

// A disk that fills up during the save: "File Error", and the file saved
// before is still there, whole.
TEST(SettingsFile, FullDiskKeepsTheOldFile)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	if (mount("tmpfs", env.configDir().c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0)
		GTEST_SKIP() << "cannot mount a small tmpfs here (" << strerror(errno) << "): needs root";
	struct Unmount {
		std::filesystem::path path;
		~Unmount() { umount2(path.c_str(), MNT_DETACH); }
	} unmount{env.configDir()};
	writeSettings(env.settingsFile(), {kStored}, 1);
	const std::string before = readFile(env.settingsFile());

	AppRunner app;
	pelkWindow* window = app.mainWindow();
	ASSERT_NE(window, nullptr);
	pelkMailServer* big = new pelkMailServer();
	big->hostName = "pop.example.org";
	big->commandLine = std::string(64 * 1024, 'x').c_str();
	BMessage added('AddD');
	added.AddPointer("server", big);
	window->PostMessage(&added);
	ASSERT_TRUE(app.mainLayer()->Sync());
	ASSERT_EQ(app.mailboxes().size(), 2u);
	app.post('SvSr');
	app.expectAlert("File Error", "fuck");
	EXPECT_EQ(readFile(env.settingsFile()), before);
	expectFolderHolds(env.configDir(), {"Pelk.conf"});
	EXPECT_FALSE(app.finished());

	be_app->PostMessage(B_QUIT_REQUESTED);
	app.expectAlert("File Error", "fuck");
	app.joinAfterQuit();
	EXPECT_EQ(readFile(env.settingsFile()), before);
}

// Messages from another process carry no pointers that the save would use:
// a remote quit request is saved from the main window's own list.
TEST(SettingsSave, RemoteQuitRequestSavesTheWindowsList)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(), {kStored, kStored}, 2);
	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	const char* sender = getenv("PELK_REMOTE_QUIT");
	ASSERT_NE(sender, nullptr) << "PELK_REMOTE_QUIT names the sending helper";
	runChecked({sender});
	app.joinAfterQuit();
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_EQ(saved.FindInt32("pelk:length"), 2);
	EXPECT_STREQ(saved.FindString("hostname", 1), kStored.host.c_str());
}
