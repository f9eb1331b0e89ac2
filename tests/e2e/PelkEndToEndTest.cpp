// The whole program as a user meets it: Pelk started as a process on a real
// X server (Xvfb), driven only by clicks and keys (xdotool) and by the
// platform's message sender, checking a real Dovecot, keeping its password
// in a real keyring and playing its alert into an ALSA file sink.
//
// What the program shows is proved from the screen: the list area of a
// screenshot is compared with the same list drawn off screen by
// e2e_row_reference with the rows expected. Screenshots of the main window
// and the editor go to ${PELK_BINARY_DIR}/test-output.
#include <AlsaSink.h>
#include <Command.h>
#include <Desktop.h>
#include <DovecotServer.h>
#include <DovecotTls.h>
#include <TempDir.h>
#include <WaitUntil.h>
#include <Watchdog.h>

#include <File.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace pelk::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const char* kSignature = "application/x-vnd.QRV-Pelk";

// Where the controls are, in window coordinates (the main window is
// 200 x 380, the editor 200 x 520; both frames are fixed).
struct Point {
	int x, y;
};
const Point kFileMenu{12, 10};
const Point kFirstRow{50, 50};
const Point kAddButton{25, 340};
const Point kRemoveButton{87, 340};
const Point kEditButton{162, 340};
const Point kSecurityField{120, 165};
const Point kAudioAlertField{110, 425};
const Point kBrowseButton{180, 425};
const Point kOkButton{95, 505};
const Point kCancelButton{164, 505};
const Point kImapButton{125, 140};
// The list with its header, inside its border.
const Desktop::Geometry kListArea{5, 25, 191, 301};
// The file panel: its entry list starts below the path field; "Open" is at
// its bottom right.
const int kPanelListTop = 35;
const int kPanelTextX = 100;
const Point kPanelOpenButton{373, 299};

// A list of the expected rows differs from the screen in fewer pixels than
// this; the same list with other counts differs in many more.
const long kSameList = 30;

fs::path
OutputFolder()
{
	const char* binary = std::getenv("PELK_BINARY_DIR");
	fs::path folder = fs::path(binary ? binary : ".") / "test-output";
	fs::create_directories(folder);
	return folder;
}

std::string
ReadFile(const fs::path& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

std::vector<std::string>
Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	return lines;
}

// One run of the program, its standard output (the trace) in a file.
class PelkProcess {
public:
	PelkProcess(const fs::path& trace, const std::vector<std::string>& arguments = {})
		: fTrace(trace)
	{
		std::vector<std::string> args{PELK_PROGRAM};
		args.insert(args.end(), arguments.begin(), arguments.end());
		std::vector<char*> argv = detail::argvOf(args);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, trace.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
			0600);
		std::string errors = trace.string() + ".stderr";
		posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
			0600);
		int error = posix_spawn(&fPid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		detail::check(error, "cannot start Pelk");
	}

	~PelkProcess()
	{
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitCommand(fPid);
		}
	}

	PelkProcess(const PelkProcess&) = delete;
	PelkProcess& operator=(const PelkProcess&) = delete;

	// The exit status, or -1 (and the process killed) when it runs on past LIMIT.
	int waitForExit(std::chrono::milliseconds limit = 30s)
	{
		int status = 0;
		bool ended = waitUntil([&] { return waitpid(fPid, &status, WNOHANG) == fPid; }, limit);
		if (!ended)
			return -1;
		fPid = -1;
		return exitStatus(status);
	}

	std::vector<std::string> trace() const { return Lines(ReadFile(fTrace)); }
	std::string errors() const { return ReadFile(fTrace.string() + ".stderr"); }
	void signal(int number) const { kill(fPid, number); }

	long count(const std::string& line) const
	{
		std::vector<std::string> lines = trace();
		return std::count(lines.begin(), lines.end(), line);
	}

	// Waits until LINE stands in the trace COUNT times.
	bool waitForLine(const std::string& line, long count) const
	{
		return waitUntil([&] { return this->count(line) >= count; });
	}

	// The status texts of HOST's checks, in the order posted.
	std::vector<std::string> statuses(const std::string& host) const
	{
		std::string prefix = "||| " + host + " ";
		std::vector<std::string> found;
		for (const std::string& line : trace()) {
			if (line.rfind(prefix, 0) == 0)
				found.push_back(line.substr(prefix.size()));
		}
		return found;
	}

private:
	fs::path fTrace;
	pid_t fPid = -1;
};

const std::vector<std::string> kCheckStatuses = {"Checking Mail", "Opening Socket",
	"Connecting to Server", "USER", "PASS", "Getting Message Count", "Closing Socket",
	"Waiting..."};

// A check of a TLS mailbox that ran through.
const std::vector<std::string> kTlsCheckStatuses = {"Checking Mail", "Opening Socket",
	"Connecting to Server", "Securing Connection", "USER", "PASS", "Getting Message Count",
	"Closing Socket", "Waiting..."};

// The statuses of COUNT checks that ran through.
std::vector<std::string>
ChecksThatRanThrough(int count)
{
	std::vector<std::string> all;
	for (int i = 0; i < count; i++)
		all.insert(all.end(), kCheckStatuses.begin(), kCheckStatuses.end());
	return all;
}

struct Settings {
	int32 length = -1;
	std::vector<std::string> hosts, users, passwords, sounds, securities, certificates;
	std::vector<int32> frequencies;
};

Settings
ReadSettings(const fs::path& path)
{
	Settings settings;
	BFile file(path.c_str(), B_READ_ONLY);
	BMessage message;
	if (file.InitCheck() != B_OK || message.Unflatten(&file) != B_OK)
		return settings;
	settings.length = message.FindInt32("pelk:length");
	for (int32 i = 0; i < settings.length; i++) {
		settings.hosts.push_back(message.FindString("hostname", i));
		settings.users.push_back(message.FindString("username", i));
		settings.passwords.push_back(message.FindString("password", i));
		settings.frequencies.push_back(message.FindInt32("frequency", i));
		settings.sounds.push_back(message.FindString("audio_file", i));
		settings.securities.push_back(message.FindString("security", i));
		settings.certificates.push_back(message.FindString("certificate", i));
	}
	return settings;
}

class EndToEnd : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Desktop::available()) << "run under tests/fixtures/with-xvfb.sh";
		const char* alsa = std::getenv("ALSA_CONFIG_PATH");
		ASSERT_TRUE(alsa != nullptr) << "run under tests/fixtures/alsa-sink.sh";
		ASSERT_STREQ(std::getenv("PELK_KEYRING_MODE"), "unlocked")
			<< "run under tests/fixtures/with-keyring.sh";
		fCaptures = fs::path(alsa).parent_path();
		for (const fs::path& capture : captures())
			fs::remove(capture);

		// The program finds the platform's commands on its PATH and keeps
		// its settings in a folder of this test's own.
		std::string path = std::string(PELK_TOOLS_DIR) + ":" + std::getenv("PATH");
		setenv("PATH", path.c_str(), 1);
		setenv("XDG_CONFIG_HOME", fConfig.str().c_str(), 1);
		// No sound theme: a new mailbox's "Audio Alert" starts empty.
		setenv("XDG_DATA_DIRS", (fConfig.path() / "no-data").c_str(), 1);
		setenv("XDG_DATA_HOME", (fConfig.path() / "no-data").c_str(), 1);

		// The sounds lie in the home folder, where the file panel opens.
		fSounds = fs::path(std::getenv("HOME")) / "sounds";
		runChecked({fixturePath("make-sounds.sh"), fSounds.string()});
	}

	fs::path settingsFile() const { return fConfig / "Pelk.conf"; }
	fs::path sound(const std::string& name) const { return fSounds / name; }
	fs::path tracePath(const std::string& name) const { return fConfig / (name + ".trace"); }

	std::vector<fs::path> captures() const
	{
		std::vector<fs::path> found;
		for (const auto& entry : fs::directory_iterator(fCaptures)) {
			if (entry.path().filename().string().rfind("out-", 0) == 0)
				found.push_back(entry.path());
		}
		std::sort(found.begin(), found.end());
		return found;
	}

	// Waits until COUNT alerts were played, each one in full, and checks
	// that every one holds the samples of SOUND.
	void expectPlayed(size_t count, const fs::path& sound)
	{
		std::string samples = AlsaSink::rawSamples(sound.string());
		auto played = [&] {
			std::vector<fs::path> found = captures();
			return found.size() >= count
				&& std::all_of(found.begin(), found.end(), [&](const fs::path& capture) {
					   return fs::file_size(capture) >= samples.size();
				   });
		};
		EXPECT_TRUE(waitUntil(played))
			<< "expected " << count << " alerts, found " << captures().size();
		for (const fs::path& capture : captures()) {
			EXPECT_EQ(capture.filename().string().rfind("out-22050-1-16.raw", 0), 0u) << capture;
			EXPECT_TRUE(AlsaSink::read(capture).substr(0, samples.size()) == samples)
				<< capture << " does not hold the samples of " << sound;
		}
	}

	static void clickIn(const std::string& window, Point at, int clicks = 1)
	{
		Desktop::Geometry origin = Desktop::geometry(window);
		if (clicks == 1) {
			Desktop::click(origin.x + at.x, origin.y + at.y);
			return;
		}
		runChecked({"xdotool", "mousemove", "--sync", std::to_string(origin.x + at.x),
			std::to_string(origin.y + at.y), "click", "--repeat", std::to_string(clicks), "--delay",
			"60", "1"});
	}

	static bool windowGone(const std::string& title)
	{
		return waitUntil([&] {
			CommandResult found =
				runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
			return found.output.empty();
		});
	}

	static long windowsTitled(const std::string& title)
	{
		CommandResult found =
			runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
		return (long)Lines(found.output).size();
	}

	// "File" in the menu bar, then the item at INDEX (0 "Check Now", 1 "Quit").
	static void chooseFromFileMenu(const std::string& mainWindow, int index)
	{
		clickIn(mainWindow, kFileMenu);
		std::string menu = Desktop::findWindow("File");
		Desktop::Geometry at = Desktop::geometry(menu);
		int itemHeight = at.height / 2;
		Desktop::click(at.x + at.width / 2, at.y + itemHeight * index + itemHeight / 2);
		EXPECT_TRUE(windowGone("File")) << "the menu stays open";
	}

	// Whether row INDEX of the file panel's list shows an entry's icon (a
	// few dark pixels at the row's left end).
	static bool rowHasIcon(const std::string& panelShot, int rowHeight, int index)
	{
		std::string darkest = runChecked({"convert", panelShot, "-crop",
			"14x" + std::to_string(rowHeight) + "+12+"
				+ std::to_string(kPanelListTop + index * rowHeight),
			"-colorspace", "gray", "-format", "%[fx:minima]", "info:"});
		return std::atof(darkest.c_str()) < 0.8;
	}

	// Whether the editor's "Audio Alert" field shows some text (dark pixels
	// inside its white box), as it does once a path was put in it.
	static bool audioAlertShowsText(const std::string& editor)
	{
		std::string darkest =
			runChecked({"convert", screenshot(editor, "e2e-editor-audio-alert.png"), "-crop",
				"90x12+70+419", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"});
		return std::atof(darkest.c_str()) < 0.5;
	}

	static std::string screenshot(const std::string& window, const std::string& name)
	{
		std::string path = (OutputFolder() / name).string();
		Desktop::screenshot(window, path);
		return path;
	}

	static std::string listAreaOf(const std::string& picture)
	{
		std::string crop = picture.substr(0, picture.size() - 4) + "-list.png";
		runChecked({"convert", picture, "-crop",
			std::to_string(kListArea.width) + "x" + std::to_string(kListArea.height) + "+"
				+ std::to_string(kListArea.x) + "+" + std::to_string(kListArea.y),
			"+repage", "PNG24:" + crop});
		return crop;
	}

	// The list as the program draws it with ROWS (host, new, total each),
	// row SELECTED selected.
	std::string referenceList(const std::vector<std::vector<std::string>>& rows,
		const std::string& name, int selected = -1)
	{
		std::string picture = (OutputFolder() / ("e2e-reference-" + name + ".png")).string();
		std::vector<std::string> args{ROW_REFERENCE, picture, std::to_string(selected)};
		for (const auto& row : rows)
			args.insert(args.end(), row.begin(), row.end());
		runChecked(args);
		return listAreaOf(picture);
	}

	// Waits until the main window's list looks like ROWS; the screenshot
	// stays in test-output as NAME.
	void expectListShows(const std::string& window,
		const std::vector<std::vector<std::string>>& rows, const std::string& name,
		int selected = -1)
	{
		std::string reference = referenceList(rows, name, selected);
		long differing = -1;
		waitUntil([&] {
			differing = Desktop::differingPixels(
				listAreaOf(screenshot(window, "e2e-" + name + ".png")), reference);
			return differing < kSameList;
		});
		EXPECT_LT(differing, kSameList)
			<< "the list does not show the rows expected: compare "
			<< OutputFolder() / ("e2e-" + name + ".png") << " with " << reference;
	}

	// Waits until the settings file is written anew after BEFORE.
	bool waitForSave(const struct stat& before) const
	{
		return waitUntil([&] {
			struct stat now {};
			return stat(settingsFile().c_str(), &now) == 0
				&& (now.st_ino != before.st_ino || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec
					|| now.st_mtim.tv_sec != before.st_mtim.tv_sec);
		});
	}

	struct stat settingsState() const
	{
		struct stat state {};
		stat(settingsFile().c_str(), &state);
		return state;
	}

	static void send(const std::string& code) { runChecked({"pelk-send", kSignature, code}); }

	// Types into the editor that is open: host, user and password, with
	// the focus starting in "Server".
	// The editor opens on its "Name" field, which stays empty.
	static void typeLogin(const std::string& host, const std::string& user,
		const std::string& password)
	{
		Desktop::key("Tab");
		Desktop::type(host);
		Desktop::key("Tab");
		Desktop::type(user);
		Desktop::key("Tab");
		Desktop::type(password);
	}

	// Picks entry INDEX (0 "TLS", 1 "STARTTLS", 2 "None") of the open
	// editor's "Security" field from its menu.
	static void chooseSecurity(const std::string& editor, int index)
	{
		clickIn(editor, kSecurityField);
		std::string menu = Desktop::findWindow("Security");
		Desktop::Geometry at = Desktop::geometry(menu);
		int itemHeight = at.height / 3;
		Desktop::click(at.x + at.width / 2, at.y + itemHeight * index + itemHeight / 2);
		EXPECT_TRUE(windowGone("Security")) << "the menu stays open";
	}

	// The program's alert that is up: the one of its windows without a
	// title or with one of the program's own ("Pelk: ...").
	static std::string findAlert()
	{
		std::string found;
		waitUntil([&] {
			CommandResult search =
				runCommand({"xdotool", "search", "--onlyvisible", "--class", "^Pelk$"});
			for (const std::string& window : Lines(search.output)) {
				std::string name = runCommand({"xdotool", "getwindowname", window}).output;
				if (name == "\n" || name.rfind("Pelk: ", 0) == 0)
					found = window;
			}
			return !found.empty();
		});
		if (found.empty())
			throw std::runtime_error("no alert came");
		return found;
	}

	// "Remove" on the selected row, and "Remove" in the alert that asks:
	// the left one of its two buttons, which stand at its bottom right.
	static void removeSelectedRow(const std::string& mainWindow)
	{
		clickIn(mainWindow, kRemoveButton);
		std::string alert = findAlert();
		Desktop::Geometry at = Desktop::geometry(alert);
		Desktop::click(at.x + at.width - 132, at.y + at.height - 22);
		EXPECT_TRUE(windowGone("Pelk: remove mailbox")) << "the alert stays open";
	}

	static std::string openEditor(const std::string& mainWindow, Point button,
		const std::string& title)
	{
		clickIn(mainWindow, button);
		std::string editor = Desktop::findWindow(title);
		Desktop::focus(editor);
		return editor;
	}

	// Adds a mailbox through the editor and waits until it is saved.
	void addThroughTheEditor(const std::string& window, const std::string& host)
	{
		struct stat before = settingsState();
		std::string editor = openEditor(window, kAddButton, "Add Server");
		typeLogin(host, "user", "");
		clickIn(editor, kOkButton);
		ASSERT_TRUE(windowGone("Add Server"));
		ASSERT_TRUE(waitForSave(before)) << "the Add was not saved at once";
	}

	std::vector<std::string> savedHosts() const { return ReadSettings(settingsFile()).hosts; }

	Watchdog fWatchdog{240s};
	TempDir fConfig{"pelk-e2e-config"};
	fs::path fCaptures;
	fs::path fSounds;
};

TEST_F(EndToEnd, AMailboxFromItsAddingToARestart)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 3);
	const std::string host = server.address();
	const fs::path alert = sound("mono-22050.wav");

	auto pelk = std::make_unique<PelkProcess>(tracePath("first"));
	std::string window = Desktop::findWindow("Pelk");
	Desktop::Geometry frame = Desktop::geometry(window);
	EXPECT_EQ(frame.x, 100);
	EXPECT_EQ(frame.y, 100);
	expectListShows(window, {}, "empty");

	// A mailbox added through the editor.
	std::string editor = openEditor(window, kAddButton, "Add Server");
	typeLogin(host, "test", "secret");
	chooseSecurity(editor, 2);  // this Dovecot speaks in the clear
	clickIn(editor, kAudioAlertField);
	Desktop::type(alert.string());
	screenshot(editor, "e2e-editor-add.png");
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Add Server"));

	// Checked as soon as it is added: all three messages are new.
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 1));
	expectListShows(window, {{host, "3", "3"}}, "first-check");
	EXPECT_EQ(pelk->statuses(host), ChecksThatRanThrough(1));
	expectPlayed(1, alert);
	screenshot(window, "e2e-main.png");
	// The comparison tells counts apart.
	EXPECT_GT(Desktop::differingPixels(referenceList({{host, "3", "3"}}, "3-3"),
				  referenceList({{host, "1", "4"}}, "1-4")),
		kSameList * 2);

	// One more message: one new of four, and the alert again. A mailbox
	// added in the editor keeps mail new until seen: the row shows all
	// four, until the click on it below.
	server.addMessages("test", 1);
	chooseFromFileMenu(window, 0);
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 2));
	expectListShows(window, {{host, "4", "4"}}, "second-check");
	EXPECT_EQ(pelk->statuses(host), ChecksThatRanThrough(2));
	expectPlayed(2, alert);

	// The interval raised to 2 with the keyboard: from "Audio Alert" one
	// field back is the slider. Selecting the row has its mail seen.
	clickIn(window, kFirstRow);
	editor = openEditor(window, kEditButton, "Edit Server");
	clickIn(editor, kAudioAlertField);
	Desktop::key("shift+Tab");
	Desktop::key("Right");
	screenshot(editor, "e2e-editor-edit.png");
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Edit Server"));
	// Checked again at once: nothing new.
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 3));
	expectListShows(window, {{host, "0", "4"}}, "edited", 0);
	struct stat before = settingsState();
	send("SvSr");
	ASSERT_TRUE(waitForSave(before)) << "'SvSr' wrote no settings file";
	Settings saved = ReadSettings(settingsFile());
	ASSERT_EQ(saved.length, 1);
	EXPECT_EQ(saved.hosts[0], host);
	EXPECT_EQ(saved.users[0], "test");
	EXPECT_EQ(saved.frequencies[0], 2);
	EXPECT_EQ(saved.sounds[0], alert.string());
	EXPECT_EQ(saved.securities[0], "none");

	// A second row of the same mailbox, added (and checked at once: its
	// messages were seen) and removed again (the last row: End).
	editor = openEditor(window, kAddButton, "Add Server");
	typeLogin(host, "test", "secret");
	chooseSecurity(editor, 2);
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Add Server"));
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 4));
	expectListShows(window, {{host, "0", "4"}, {host, "0", "4"}}, "two-rows", 0);
	clickIn(window, kFirstRow);
	Desktop::focus(window);
	Desktop::key("End");
	removeSelectedRow(window);
	expectListShows(window, {{host, "0", "4"}}, "removed");

	// Quit from outside: the list is saved, the password is not.
	send("B_QUIT_REQUESTED");
	ASSERT_EQ(pelk->waitForExit(), 0);
	saved = ReadSettings(settingsFile());
	ASSERT_EQ(saved.length, 1);
	EXPECT_EQ(saved.hosts[0], host);
	EXPECT_EQ(saved.passwords[0], "");
	EXPECT_EQ(saved.frequencies[0], 2);
	EXPECT_EQ(ReadFile(settingsFile()).find("secret"), std::string::npos)
		<< "the password is in the file";

	// Started again: the list comes back and is checked at once, with the
	// password that only the keyring holds. The four messages were seen
	// before the quit (the cache folder kept their identifiers), so none
	// of them is new.
	pelk = std::make_unique<PelkProcess>(tracePath("second"));
	window = Desktop::findWindow("Pelk");
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 1));
	EXPECT_EQ(pelk->statuses(host), ChecksThatRanThrough(1));
	expectListShows(window, {{host, "0", "4"}}, "after-restart");

	// A second start hands its file to the running one, whose open editor
	// takes the path, and ends.
	editor = openEditor(window, kAddButton, "Add Server");
	Desktop::key("Tab");  // from "Name" to "Server"
	Desktop::type("handover.invalid");
	PelkProcess second(tracePath("handover"), {sound("stereo-44100.wav").string()});
	EXPECT_EQ(second.waitForExit(), 0);
	EXPECT_EQ(windowsTitled("Pelk"), 1);
	EXPECT_TRUE(waitUntil([&] { return audioAlertShowsText(editor); })) << "the path does not show";
	screenshot(editor, "e2e-editor-handover.png");
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Add Server"));
	before = settingsState();
	send("SvSr");
	ASSERT_TRUE(waitForSave(before));
	saved = ReadSettings(settingsFile());
	ASSERT_EQ(saved.length, 2);
	EXPECT_EQ(saved.hosts[1], "handover.invalid");
	EXPECT_EQ(saved.sounds[1], sound("stereo-44100.wav").string());

	send("B_QUIT_REQUESTED");
	EXPECT_EQ(pelk->waitForExit(), 0);
}

// A 192 dpi desktop (the X server's Xft.dpi, loaded by xrdb): Pelk starts
// at scale 2, both windows twice as large in device pixels with their
// icons at twice the sizes, and a real click on "Add" where it shows at
// that scale opens the editor.
TEST_F(EndToEnd, AtXftDpi192TheWindowsAreDrawnAtScaleTwo)
{
	runChecked({"sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge"});
	struct ClearedResources {
		~ClearedResources() { runCommand({"xrdb", "-remove"}); }
	} cleared;
	auto twice = [](Point at) { return Point{at.x * 2, at.y * 2}; };

	PelkProcess pelk(tracePath("scale-2"));
	std::string window = Desktop::findWindow("Pelk");
	Desktop::Geometry frame = Desktop::geometry(window);
	EXPECT_EQ(frame.x, 200);
	EXPECT_EQ(frame.y, 200);
	EXPECT_TRUE(
		(frame.width == 402 && frame.height == 762) || (frame.width == 400 && frame.height == 760))
		<< frame.width << " x " << frame.height;
	// The window manager gets the icons for 16, 32, 48 and 64 units.
	std::string icons = runChecked({"xprop", "-id", window, "-notype", "_NET_WM_ICON"});
	for (const char* size : {"32 x 32", "64 x 64", "96 x 96", "128 x 128"})
		EXPECT_NE(icons.find(std::string("Icon (") + size + ")"), std::string::npos) << size;
	EXPECT_EQ(icons.find("Icon (16 x 16)"), std::string::npos);
	std::string mainShot = screenshot(window, "e2e-main-at-2.png");
	// The "Add" button's outline: two device pixels, then its bevel.
	Desktop::Color outline = Desktop::pixel(mainShot, 2 * 3 + 1, 2 * 340);
	EXPECT_TRUE(Desktop::near(Desktop::pixel(mainShot, 2 * 3, 2 * 340), outline, 0));
	EXPECT_FALSE(Desktop::near(Desktop::pixel(mainShot, 2 * 3 + 2, 2 * 340), outline, 8));
	EXPECT_FALSE(Desktop::near(Desktop::pixel(mainShot, 2 * 3 - 1, 2 * 340), outline, 8));

	std::string editor = openEditor(window, twice(kAddButton), "Add Server");
	Desktop::Geometry editorFrame = Desktop::geometry(editor);
	EXPECT_TRUE((editorFrame.width == 402 && editorFrame.height == 1052)
		|| (editorFrame.width == 400 && editorFrame.height == 1050))
		<< editorFrame.width << " x " << editorFrame.height;
	// Its size limits (fixed at 201 x 526 units) in device pixels too.
	std::string hints = runChecked({"xprop", "-id", editor, "WM_NORMAL_HINTS"});
	EXPECT_NE(hints.find("minimum size: 402 by 1052"), std::string::npos) << hints;
	EXPECT_NE(hints.find("maximum size: 402 by 1052"), std::string::npos) << hints;
	Desktop::type("mail.example.org");
	screenshot(editor, "e2e-editor-at-2.png");
	clickIn(editor, twice(kCancelButton));
	EXPECT_TRUE(windowGone("Add Server"));

	chooseFromFileMenu(window, 1);
	EXPECT_EQ(pelk.waitForExit(), 0);
}

// A TLS mailbox, as a new one is, against a Dovecot that refuses logins in
// the clear: checked, and checked again after a restart. Then the server
// takes a certificate of its own: the check fails, the alert asks, "Trust"
// pins it, and the pin holds across the next restart.
TEST_F(EndToEnd, ATlsMailboxAcrossRestartsAndATrustedCertificate)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	DovecotTls tls(server);  // trusts its test CA (SSL_CERT_FILE), for Pelk too
	const std::string host = server.address();

	auto pelk = std::make_unique<PelkProcess>(tracePath("tls-first"));
	std::string window = Desktop::findWindow("Pelk");
	std::string editor = openEditor(window, kAddButton, "Add Server");
	typeLogin(host, "test", "secret");
	screenshot(editor, "e2e-editor-tls.png");
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Add Server"));
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 1));
	EXPECT_EQ(pelk->statuses(host), kTlsCheckStatuses);
	expectListShows(window, {{host, "2", "2"}}, "tls-first-check");

	send("B_QUIT_REQUESTED");
	ASSERT_EQ(pelk->waitForExit(), 0);
	Settings saved = ReadSettings(settingsFile());
	ASSERT_EQ(saved.length, 1);
	EXPECT_EQ(saved.securities[0], "tls");
	EXPECT_EQ(saved.certificates[0], "");

	pelk = std::make_unique<PelkProcess>(tracePath("tls-second"));
	window = Desktop::findWindow("Pelk");
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 1));
	EXPECT_EQ(pelk->statuses(host), kTlsCheckStatuses);
	// Both were seen before the restart: none is new.
	expectListShows(window, {{host, "0", "2"}}, "tls-after-restart");

	// The server's own certificate, trusted through the alert ("Trust" is
	// the left one of its two buttons, each 75 wide with 10 between).
	tls.use("self");
	struct stat before = settingsState();
	chooseFromFileMenu(window, 0);
	std::string alert = findAlert();
	screenshot(alert, "e2e-trust-alert.png");
	Desktop::Geometry at = Desktop::geometry(alert);
	Desktop::click(at.x + at.width - 10 - 75 - 10 - 37, at.y + at.height - 10 - 12);
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 2))
		<< "no check after \"Trust\": " << testing::PrintToString(pelk->statuses(host));
	std::vector<std::string> statuses = pelk->statuses(host);
	EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "**ERROR CERTIFICATE NOT TRUSTED**"), 1);
	EXPECT_EQ(std::vector<std::string>(statuses.end() - 3, statuses.end()),
		(std::vector<std::string>{"Getting Message Count", "Closing Socket", "Waiting..."}));
	expectListShows(window, {{host, "0", "2"}}, "tls-trusted");
	ASSERT_TRUE(waitForSave(before)) << "trusting saved no settings";
	saved = ReadSettings(settingsFile());
	ASSERT_EQ(saved.length, 1);
	EXPECT_EQ(saved.certificates[0], tls.fingerprint("self"));

	send("B_QUIT_REQUESTED");
	ASSERT_EQ(pelk->waitForExit(), 0);
	pelk = std::make_unique<PelkProcess>(tracePath("tls-pinned"));
	window = Desktop::findWindow("Pelk");
	ASSERT_TRUE(pelk->waitForLine("||| " + host + " Waiting...", 1));
	EXPECT_EQ(pelk->statuses(host), kTlsCheckStatuses) << "the pinned certificate is accepted";
	expectListShows(window, {{host, "0", "2"}}, "tls-pinned");
	send("B_QUIT_REQUESTED");
	EXPECT_EQ(pelk->waitForExit(), 0);
}

// An IMAP mailbox added through the editor waits in IDLE after its check:
// a message delivered then shows in the row and plays the alert with no
// pulse in between, and quitting does not wait for the connection.
TEST_F(EndToEnd, AnImapMailboxShowsNewMailAsItArrives)
{
	PELK_REQUIRE_DOVECOT_IMAP();
	DovecotServer server;
	server.start();
	server.addMessages("test", 3);
	const std::string host = server.address();
	const fs::path alert = sound("mono-22050.wav");

	PelkProcess pelk(tracePath("imap"));
	std::string window = Desktop::findWindow("Pelk");
	std::string editor = openEditor(window, kAddButton, "Add Server");
	typeLogin(host, "test", "secret");
	clickIn(editor, kImapButton);
	chooseSecurity(editor, 2);  // this Dovecot speaks in the clear
	clickIn(editor, kAudioAlertField);
	Desktop::type(alert.string());
	screenshot(editor, "e2e-editor-imap.png");
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Add Server"));

	const std::vector<std::string> waiting = {"Checking Mail", "Opening Socket",
		"Connecting to Server", "LOGIN", "Getting Message Count", "Waiting..."};
	ASSERT_TRUE(pelk.waitForLine("||| " + host + " Waiting...", 1));
	EXPECT_EQ(pelk.statuses(host), waiting);
	expectListShows(window, {{host, "3", "3"}}, "imap-first-check");
	expectPlayed(1, alert);

	long pulses = pelk.count("--Pulse");
	server.addMessages("test", 1);
	ASSERT_TRUE(pelk.waitForLine("||| " + host + " Waiting...", 2));
	// Kept new until seen: the three of the first check and the one more.
	expectListShows(window, {{host, "4", "4"}}, "imap-idle-delivery");
	expectPlayed(2, alert);
	EXPECT_EQ(pelk.count("--Pulse"), pulses) << "the new mail came with a pulse, not through IDLE";
	EXPECT_EQ(pelk.count("||| " + host + " Checking Mail"), 1) << "a second check ran";

	struct stat before = settingsState();
	send("SvSr");
	ASSERT_TRUE(waitForSave(before));
	BFile file(settingsFile().c_str(), B_READ_ONLY);
	BMessage saved;
	ASSERT_EQ(saved.Unflatten(&file), B_OK);
	EXPECT_EQ(saved.FindInt32("protocol", 0), (int32)'IMAP');

	send("B_QUIT_REQUESTED");
	EXPECT_EQ(pelk.waitForExit(5s), 0);
}

TEST_F(EndToEnd, TheFilePanelPutsTheChosenFileInAudioAlert)
{
	PelkProcess pelk(tracePath("panel"));
	std::string window = Desktop::findWindow("Pelk");
	std::string editor = openEditor(window, kAddButton, "Add Server");
	Desktop::key("Tab");  // from "Name" to "Server"
	Desktop::type("panel.invalid");
	clickIn(editor, kBrowseButton);
	std::string panel = Desktop::findWindow("Open");

	// The panel opens in the home folder, whose only entry besides ".." is
	// "sounds". A click on ".." shows how tall a row is.
	clickIn(panel, {kPanelTextX, kPanelListTop + 3});
	std::string shot = screenshot(panel, "e2e-file-panel.png");
	int rowHeight = 0;
	while (rowHeight < 60
		&& !Desktop::near(Desktop::pixel(shot, kPanelTextX, kPanelListTop + rowHeight),
			{255, 255, 255}, 0))
		rowHeight++;
	ASSERT_GT(rowHeight, 8) << "no selected row in " << shot;
	auto rowCenter = [&](int index) {
		return Point{kPanelTextX, kPanelListTop + index * rowHeight + rowHeight / 2};
	};

	clickIn(panel, rowCenter(1), 2);
	// In "sounds": ".." first, then the files by name.
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator(fSounds))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
		return strcasecmp(a.c_str(), b.c_str()) < 0;
	});
	int index = 1 + (int)(std::find(names.begin(), names.end(), "mono-22050.wav") - names.begin());
	// The click lands once the panel shows the folder: its row INDEX has
	// an icon then.
	EXPECT_TRUE(waitUntil([&] {
		return rowHasIcon(screenshot(panel, "e2e-file-panel.png"), rowHeight, index);
	})) << "the panel does not show the folder \"sounds\"";
	clickIn(panel, rowCenter(index));
	screenshot(panel, "e2e-file-panel-sounds.png");
	clickIn(panel, kPanelOpenButton);
	ASSERT_TRUE(windowGone("Open"));
	EXPECT_TRUE(waitUntil([&] { return audioAlertShowsText(editor); })) << "the path does not show";
	screenshot(editor, "e2e-editor-file-panel.png");

	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Add Server"));
	struct stat before = settingsState();
	send("SvSr");
	ASSERT_TRUE(waitForSave(before));
	Settings saved = ReadSettings(settingsFile());
	ASSERT_EQ(saved.length, 1);
	EXPECT_EQ(saved.hosts[0], "panel.invalid");
	EXPECT_EQ(saved.sounds[0], sound("mono-22050.wav").string());

	send("B_QUIT_REQUESTED");
	EXPECT_EQ(pelk.waitForExit(), 0);
}

// Logout, shutdown and Ctrl-C quit as "Quit" does: the list is saved again
// and the program ends with 0, not by the signal.
TEST_F(EndToEnd, SignalsQuitAsQuitDoes)
{
	for (int number : {SIGTERM, SIGHUP, SIGINT}) {
		SCOPED_TRACE(strsignal(number));
		fs::remove(settingsFile());
		PelkProcess pelk(tracePath(std::string("signal-") + std::to_string(number)));
		std::string window = Desktop::findWindow("Pelk");
		addThroughTheEditor(window, "signal.invalid");
		struct stat before = settingsState();
		pelk.signal(number);
		EXPECT_EQ(pelk.waitForExit(), 0);
		EXPECT_TRUE(waitForSave(before)) << "the quit did not save";
		EXPECT_EQ(savedHosts(), std::vector<std::string>{"signal.invalid"});
	}
}

// Add, Edit and Remove are each on disk before anything else happens: a
// kill -9 right after them loses none.
TEST_F(EndToEnd, EachChangeSurvivesAKill)
{
	auto pelk = std::make_unique<PelkProcess>(tracePath("kill-add"));
	std::string window = Desktop::findWindow("Pelk");
	addThroughTheEditor(window, "kept.invalid");
	pelk->signal(SIGKILL);
	pelk->waitForExit();
	EXPECT_EQ(savedHosts(), std::vector<std::string>{"kept.invalid"});

	pelk = std::make_unique<PelkProcess>(tracePath("kill-edit"));
	window = Desktop::findWindow("Pelk");
	clickIn(window, kFirstRow);
	struct stat before = settingsState();
	std::string editor = openEditor(window, kEditButton, "Edit Server");
	Desktop::key("Tab");  // from "Name" to "Server"
	Desktop::key("End");
	Desktop::type("x");
	clickIn(editor, kOkButton);
	ASSERT_TRUE(windowGone("Edit Server"));
	ASSERT_TRUE(waitForSave(before)) << "the Edit was not saved at once";
	pelk->signal(SIGKILL);
	pelk->waitForExit();
	EXPECT_EQ(savedHosts(), std::vector<std::string>{"kept.invalidx"});

	pelk = std::make_unique<PelkProcess>(tracePath("kill-remove"));
	window = Desktop::findWindow("Pelk");
	clickIn(window, kFirstRow);
	before = settingsState();
	removeSelectedRow(window);
	ASSERT_TRUE(waitForSave(before)) << "the Remove was not saved at once";
	pelk->signal(SIGKILL);
	pelk->waitForExit();
	EXPECT_EQ(ReadSettings(settingsFile()).length, 0);
}

// An X server of the test's own, which the test can take away.
class OwnXServer {
public:
	OwnXServer()
	{
		int fds[2];
		detail::check(pipe(fds) == 0 ? 0 : errno, "no pipe for Xvfb");
		fPid = spawnCommand({"sh", "-c",
			"exec Xvfb -displayfd " + std::to_string(fds[1])
				+ " -screen 0 1024x768x24 -nolisten tcp 2>/dev/null"});
		close(fds[1]);
		char number[16] = {};
		ssize_t got = read(fds[0], number, sizeof(number) - 1);
		close(fds[0]);
		fDisplay = ":" + std::string(number, got > 0 ? (size_t)got : 0);
		fDisplay.erase(fDisplay.find_last_not_of("\n") + 1);
		const char* old = std::getenv("DISPLAY");
		fOldDisplay = old != nullptr ? old : "";
		setenv("DISPLAY", fDisplay.c_str(), 1);
	}
	~OwnXServer()
	{
		kill();
		setenv("DISPLAY", fOldDisplay.c_str(), 1);
	}
	void kill()
	{
		if (fPid > 0) {
			::kill(fPid, SIGKILL);
			waitCommand(fPid);
			fPid = -1;
		}
	}

private:
	pid_t fPid = -1;
	std::string fDisplay, fOldDisplay;
};

// The X server goes away: the list is saved as for "Quit", and the program
// ends with status 1 and says why.
TEST_F(EndToEnd, ALostDisplaySavesAndEndsWithStatusOne)
{
	OwnXServer xserver;
	PelkProcess pelk(tracePath("lost-display"));
	std::string window = Desktop::findWindow("Pelk");
	addThroughTheEditor(window, "display.invalid");
	// An editor open too: each window has its own connection.
	openEditor(window, kAddButton, "Add Server");
	struct stat before = settingsState();
	xserver.kill();
	EXPECT_EQ(pelk.waitForExit(), 1);
	EXPECT_TRUE(waitForSave(before)) << "the lost display did not save";
	EXPECT_EQ(savedHosts(), std::vector<std::string>{"display.invalid"});
	EXPECT_NE(pelk.errors().find("the connection to the X server was lost"), std::string::npos)
		<< pelk.errors();
}

}  // namespace
