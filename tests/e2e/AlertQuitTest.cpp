// The program's way out while an alert waits for the user, on an X server
// of each case's own: a quit signal during each alert of the start (a
// damaged settings file, passwords the keyring cannot keep) ends it at
// once and cleanly, and the X server's end during "File Error" ends it too
// (what a logout does to a session).
#include <Command.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <Message.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace pelk::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// An Xvfb of the test's own, ended (if it still runs) with the object.
class OwnXvfb {
public:
	OwnXvfb()
	{
		int numbers[2];
		if (pipe2(numbers, O_CLOEXEC) != 0)
			throw std::runtime_error("pipe failed");
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_adddup2(&actions, numbers[1], 5);
		std::vector<std::string> args = {"Xvfb", "-displayfd", "5", "-screen", "0", "1024x768x24",
			"-nolisten", "tcp"};
		std::vector<char*> argv = detail::argvOf(args);
		int error = posix_spawnp(&fPid, "Xvfb", &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		close(numbers[1]);
		detail::check(error, "cannot start Xvfb");
		std::string number;
		char c;
		while (read(numbers[0], &c, 1) == 1 && c != '\n')
			number += c;
		close(numbers[0]);
		if (number.empty())
			throw std::runtime_error("Xvfb gave no display number");
		fDisplay = ":" + number;
	}
	~OwnXvfb() { kill(); }

	const std::string& display() const { return fDisplay; }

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
	std::string fDisplay;
};

template <class Done>
bool
waitUntil(Done done, std::chrono::milliseconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (!done()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(50ms);
	}
	return true;
}

// One mailbox whose password the keyring is to keep (none in the file).
std::string
settingsWithKeyringPassword()
{
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", 1);
	settings.AddString("hostname", "pop.example.org");
	settings.AddString("username", "alice");
	settings.AddString("password", "");
	settings.AddInt32("frequency", 60);
	settings.AddString("audio_file", "");
	settings.AddString("command", "");
	std::string bytes(settings.FlattenedSize(), '\0');
	settings.Flatten(bytes.data(), (ssize_t)bytes.size());
	return bytes;
}

// Pelk on its own X server, settings folder and runtime folder.
class AlertQuit : public testing::Test {
protected:
	void SetUp() override
	{
		fs::create_directories(fDir / "config");
		fs::create_directories(fDir / "runtime");
		chmod((fDir / "runtime").c_str(), 0700);
	}

	void TearDown() override { StopPelk(); }

	void StopPelk()
	{
		if (fPelk > 0) {
			kill(fPelk, SIGKILL);
			waitCommand(fPelk);
		}
		fPelk = -1;
	}

	fs::path settingsFile() const { return fDir / "config" / "Pelk.conf"; }

	void StartPelk(const std::vector<std::string>& environment = {})
	{
		setenv("DISPLAY", fXvfb.display().c_str(), 1);
		setenv("XDG_CONFIG_HOME", (fDir / "config").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", (fDir / "runtime").c_str(), 1);
		unsetenv("PELK_DISPLAY");
		std::vector<std::string> args = {"env"};
		args.insert(args.end(), environment.begin(), environment.end());
		args.push_back(PELK_PROGRAM);
		fPelk = spawnCommand(args);
	}

	// One of Pelk's windows with this title is shown; an alert is the
	// only one without a title.
	bool Shown(const std::string& title)
	{
		return waitUntil(
			[&] {
				CommandResult found =
					runCommand({"xdotool", "search", "--onlyvisible", "--class", "^Pelk$"});
				std::istringstream windows(found.output);
				for (std::string window; std::getline(windows, window);) {
					CommandResult name = runCommand({"xdotool", "getwindowname", window});
					if (name.status == 0 && name.output == title + "\n")
						return true;
				}
				return false;
			},
			30s);
	}

	// Pelk's exit status once it has ended within LIMIT; -1 if it has not.
	int EndedWithin(std::chrono::milliseconds limit)
	{
		int status = 0;
		if (!waitUntil([&] { return waitpid(fPelk, &status, WNOHANG) == fPelk; }, limit))
			return -1;
		fPelk = -1;
		return exitStatus(status);
	}

	Watchdog fWatchdog{120s};
	TempDir fDir{"pelk-alert-quit"};
	OwnXvfb fXvfb;
	pid_t fPelk = -1;
};

TEST_F(AlertQuit, ASignalDuringAnAlertOfTheStartEndsItPromptlyAndCleanly)
{
	struct Case {
		const char* name;
		std::function<void(const fs::path& settings)> prepare;
		std::vector<std::string> environment;
	};
	const std::vector<Case> cases = {
		{"a damaged settings file",
			[](const fs::path& settings) { std::ofstream(settings) << "no settings at all"; }, {}},
		{"no keyring to keep the passwords",
			[](const fs::path& settings) {
				std::ofstream(settings, std::ios::binary) << settingsWithKeyringPassword();
			},
			{"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		fs::remove_all(fDir / "config");
		fs::create_directories(fDir / "config");
		test.prepare(settingsFile());
		StartPelk(test.environment);
		ASSERT_TRUE(Shown("")) << "no alert at the start";
		kill(fPelk, SIGTERM);
		EXPECT_EQ(EndedWithin(10s), 0) << "Pelk did not end cleanly after SIGTERM";
		EXPECT_TRUE(fs::exists(settingsFile())) << "the quit did not save";
		StopPelk();
	}
}

// The save cannot write (the settings file is a link that leads nowhere):
// "File Error" waits, and the X server goes away.
TEST_F(AlertQuit, TheDisplaysEndDuringFileErrorEndsTheProgram)
{
	fs::create_symlink(fDir / "nowhere" / "Pelk.conf", settingsFile());
	StartPelk();
	ASSERT_TRUE(Shown("Pelk"));
	std::thread save([] {
		// It waits for an answer the blocked application cannot give.
		runCommand({PELK_SEND_PATH, "application/x-vnd.QRV-Pelk", "SvSr"});
	});
	bool shown = Shown("");
	save.join();
	ASSERT_TRUE(shown) << "no \"File Error\"";
	fXvfb.kill();
	// Not the user's wish: status 1.
	EXPECT_EQ(EndedWithin(20s), 1) << "Pelk did not end after its display had gone";
}

}  // namespace
