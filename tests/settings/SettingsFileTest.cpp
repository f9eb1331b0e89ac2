// Settings files the program cannot use, and saves that cannot complete: a
// file that cannot be read or understood is kept aside under a name of its
// own and the user is told, a save through a link writes the link's target,
// and a file is never lost to a save that failed.
#include "AppRunner.h"
#include "Command.h"
#include "Watchdog.h"

#include <sys/mount.h>

#include <functional>
#include <random>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const Mailbox kStored{"pop.example.com", "alice", "", 5, "/tmp/ding.wav", "echo hi"};

std::filesystem::perms
permissionsOf(const std::filesystem::path& path)
{
	return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

// The folder holds only these names.
void
expectFolderHolds(const std::filesystem::path& folder, std::vector<std::string> names)
{
	std::vector<std::string> found;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		found.push_back(entry.path().filename().string());
	std::sort(found.begin(), found.end());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(found, names);
}

// No alert came before the main window: the load alert blocks the start.
void
expectOnlyTheMainWindow()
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

// A damaged file: the user is told the name it is kept under, the kept file
// holds the original bytes, and the list the user then makes is saved in a
// new Pelk.conf (at once after Add, and at the quit).
struct DamagedCase {
	const char* name;
	std::function<void(const AppEnvironment&)> prepare;
	bool asNobody = false;
	// What was read whole of a cut file is still used.
	size_t rowsRead = 0;
};

// Tests run as root, who reads everything: an unreadable file is tried with
// the program running as "nobody".
void
becomeNobody(const AppEnvironment& env)
{
	const uid_t nobody = 65534;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(env.root()))
		ASSERT_EQ(lchown(entry.path().c_str(), nobody, nobody), 0);
	ASSERT_EQ(chown(env.root().c_str(), nobody, nobody), 0);
	ASSERT_EQ(seteuid(nobody), 0) << strerror(errno);
}

std::string
randomBytes(size_t count)
{
	std::mt19937 random(1234);
	std::string bytes(count, '\0');
	for (char& byte : bytes)
		byte = (char)random();
	return bytes;
}

// Whether NAME has the form Pelk.conf.damaged-YYYYMMDD-HHMMSS, with -N
// after it or not.
bool
isKeptName(const std::string& name)
{
	const std::string prefix = "Pelk.conf.damaged-";
	const std::string form = "dddddddd-dddddd";
	if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + form.size())
		return false;
	std::string rest = name.substr(prefix.size());
	for (size_t i = 0; i < rest.size(); i++) {
		char expected = i < form.size() ? form[i] : (i == form.size() ? '-' : 'd');
		if (expected == 'd' ? !isdigit((unsigned char)rest[i]) : rest[i] != expected)
			return false;
	}
	return rest.size() != form.size() + 1;
}

// The name in "File load error: kept as NAME".
std::string
keptName(const std::string& alertText)
{
	const std::string lead = "File load error: kept as ";
	std::string name =
		alertText.compare(0, lead.size(), lead) == 0 ? alertText.substr(lead.size()) : "";
	EXPECT_TRUE(isKeptName(name)) << alertText;
	return name;
}

// Adds a mailbox as the editor's Ok does.
void
addMailbox(AppRunner& app, const char* host)
{
	pelkMailServer* server = new pelkMailServer();
	server->hostName = host;
	BMessage added('AddD');
	added.AddPointer("server", server);
	app.mainWindow()->PostMessage(&added);
}

class SettingsFileDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(SettingsFileDamaged, IsKeptAsideAndTheNewListSaved)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	GetParam().prepare(env);
	// The original, read by root before the program runs as nobody.
	const bool isFolder = std::filesystem::is_directory(env.settingsFile());
	const std::string original =
		readFile(isFolder ? env.settingsFile() / "keep.txt" : env.settingsFile());
	if (GetParam().asNobody)
		becomeNobody(env);
	struct BackToRoot {
		bool active;
		~BackToRoot()
		{
			if (active) {
				EXPECT_EQ(seteuid(0), 0);
			}
		}
	} backToRoot{GetParam().asNobody};

	AppRunner app;
	BAlert* alert = app.waitForAlert();
	ASSERT_NE(alert, nullptr) << "no load alert";
	AlertContent content = AppRunner::contentOf(alert);
	EXPECT_EQ(content.buttons, std::vector<std::string>{"ok"});
	AppRunner::press(alert);
	const std::string kept = keptName(content.text);
	ASSERT_NE(app.mainWindow(), nullptr);
	const size_t rows = GetParam().rowsRead;
	EXPECT_EQ(app.mailboxes().size(), rows);
	expectFolderHolds(env.configDir(), {kept});

	addMailbox(app, "pop.example.org");
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }))
		<< "the Add was not saved at once";
	app.quit();
	if (std::exchange(backToRoot.active, false)) {
		ASSERT_EQ(seteuid(0), 0);
	}
	EXPECT_EQ(readFile(isFolder ? env.configDir() / kept / "keep.txt" : env.configDir() / kept),
		original);
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_EQ(saved.FindInt32("pelk:length"), (int32)rows + 1);
	EXPECT_STREQ(saved.FindString("hostname", (int32)rows), "pop.example.org");
	expectFolderHolds(env.configDir(), {kept, "Pelk.conf"});
}

const std::string kWhole = flattened(settingsMessage({kStored}, 1));

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileDamaged,
	testing::Values(
		// Formerly: bytes that are no message gave an empty list without alert.
		DamagedCase{"RandomBytesGiveAnEmptyListWithoutAlert",
			[](const AppEnvironment& env) { writeFile(env.settingsFile(), randomBytes(5000)); }},
		DamagedCase{"UnreadableFileIsReported",
			[](const AppEnvironment& env) {
				writeSettings(env.settingsFile(), {kStored}, 1);
				chmod(env.settingsFile().c_str(), 0);
			},
			true},
		DamagedCase{"Truncated",
			[](const AppEnvironment& env) {
				writeFile(env.settingsFile(), kWhole.substr(0, kWhole.size() - 7));
			},
			false, 1},
		DamagedCase{"Empty", [](const AppEnvironment& env) { writeFile(env.settingsFile(), ""); }},
		DamagedCase{"FolderInTheFilesPlace",
			[](const AppEnvironment& env) {
				std::filesystem::create_directory(env.settingsFile());
				writeFile(env.settingsFile() / "keep.txt", "mine");
			}}),
	[](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// A kept file of that name is there already: the next number is added.
TEST(SettingsFile, AKeptNameThatIsTakenGetsANumber)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeFile(env.settingsFile(), randomBytes(100));
	// Every name of the coming seconds is taken.
	time_t now = time(nullptr);
	for (int second = 0; second < 30; second++) {
		time_t then = now + second;
		struct tm local;
		localtime_r(&then, &local);
		char name[64];
		strftime(name, sizeof(name), "Pelk.conf.damaged-%Y%m%d-%H%M%S", &local);
		writeFile(env.configDir() / name, "older");
	}
	AppRunner app;
	BAlert* alert = app.waitForAlert();
	ASSERT_NE(alert, nullptr);
	std::string text = AppRunner::contentOf(alert).text;
	AppRunner::press(alert);
	std::string kept = keptName(text);
	EXPECT_EQ(kept.substr(kept.size() - 2), "-2") << kept;
	EXPECT_EQ(readFile(env.configDir() / kept), randomBytes(100));
	app.quit();
}

// A folder in the file's place that cannot be renamed (a mount point):
// the user is told, and no save of the run touches it.
TEST(SettingsFile, AFolderThatCannotBeSetAsideIsLeftAlone)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	std::filesystem::create_directory(env.settingsFile());
	if (mount("tmpfs", env.settingsFile().c_str(), "tmpfs", 0, "size=16k,mode=0700") != 0)
		GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "): needs root";
	struct Unmount {
		std::filesystem::path path;
		~Unmount() { umount2(path.c_str(), MNT_DETACH); }
	} unmount{env.settingsFile()};
	writeFile(env.settingsFile() / "keep.txt", "mine");

	AppRunner app;
	app.expectAlert("File load error: the file could not be set aside; nothing is saved this run",
		"ok");
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_TRUE(app.mailboxes().empty());
	addMailbox(app, "pop.example.org");
	app.expectAlert("File Error", "fuck");
	be_app->PostMessage(B_QUIT_REQUESTED);
	app.expectAlert("File Error", "fuck");
	app.joinAfterQuit();

	EXPECT_TRUE(std::filesystem::is_directory(env.settingsFile()));
	EXPECT_EQ(readFile(env.settingsFile() / "keep.txt"), "mine");
	expectFolderHolds(env.settingsFile(), {"keep.txt"});
	expectFolderHolds(env.configDir(), {"Pelk.conf"});
}

// Saves through symbolic links: the final target is written in its own
// folder and the links stay; where the target cannot be written, "File
// Error" and link and target stay as they were.
struct LinkCase {
	const char* name;
	std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
	bool targetThere;
	bool readOnlyTargetFolder;
};

class SettingsFileLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(SettingsFileLinks, SaveWritesTheTarget)
{
	const LinkCase& c = GetParam();
	Watchdog watchdog(60s);
	AppEnvironment env;
	const std::filesystem::path dotfiles = env.root() / "dotfiles";
	std::filesystem::create_directory(dotfiles);
	const std::filesystem::path target = dotfiles / "Pelk.conf";
	struct Unmount {
		std::filesystem::path path;
		bool mounted = false;
		~Unmount()
		{
			if (mounted)
				umount2(path.c_str(), MNT_DETACH);
		}
	} unmount{dotfiles};
	if (c.readOnlyTargetFolder) {
		if (mount("tmpfs", dotfiles.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
			GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "): needs root";
		unmount.mounted = true;
	}
	if (c.targetThere)
		writeSettings(target, {kStored}, 1);
	if (c.readOnlyTargetFolder) {
		ASSERT_EQ(mount(nullptr, dotfiles.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
	}
	for (const auto& [link, pointsTo] : c.links) {
		std::filesystem::create_symlink(pointsTo == "TARGET" ? target.string() : pointsTo,
			env.configDir() / link);
	}
	const std::string before = c.targetThere ? readFile(target) : "";

	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_EQ(app.mailboxes().size(), c.targetThere ? 1u : 0u);
	addMailbox(app, "pop.example.org");
	ASSERT_TRUE(waitFor([&] { return app.mailboxes().size() == (c.targetThere ? 2u : 1u); }));
	const bool writable = c.targetThere && !c.readOnlyTargetFolder;
	if (!writable) {
		app.expectAlert("File Error", "fuck");
		be_app->PostMessage(B_QUIT_REQUESTED);
		app.expectAlert("File Error", "fuck");
		app.joinAfterQuit();
	} else {
		app.quit();
	}

	for (const auto& [link, pointsTo] : c.links)
		EXPECT_TRUE(std::filesystem::is_symlink(env.configDir() / link)) << link;
	if (!writable) {
		EXPECT_EQ(std::filesystem::exists(target), c.targetThere);
		EXPECT_EQ(c.targetThere ? readFile(target) : "", before);
		return;
	}
	BMessage saved;
	ASSERT_EQ(readSettings(target, &saved), B_OK);
	EXPECT_EQ(saved.FindInt32("pelk:length"), 2);
	EXPECT_STREQ(saved.FindString("hostname", 1), "pop.example.org");
	EXPECT_EQ(permissionsOf(target),
		std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
	expectFolderHolds(dotfiles, {"Pelk.conf"});
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsFileLinks,
	testing::Values(LinkCase{"ToAFileInAnotherFolder", {{"Pelk.conf", "TARGET"}}, true, false},
		LinkCase{"AChainOfTwo", {{"Pelk.conf", "middle.conf"}, {"middle.conf", "TARGET"}}, true,
			false},
		LinkCase{"Dangling", {{"Pelk.conf", "TARGET"}}, false, false},
		LinkCase{"ReadOnlyTargetFolder", {{"Pelk.conf", "TARGET"}}, true, true}),
	[](const testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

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
	// The Add is saved at once, and fails.
	app.expectAlert("File Error", "fuck");
	EXPECT_EQ(readFile(env.settingsFile()), before);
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
