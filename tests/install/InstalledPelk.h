// Pelk as a user installs it: commands run with an environment of their own
// and both outputs kept, and the installed program started under the test's
// display (tests/fixtures/with-xvfb.sh), found by the file it runs from,
// shown by its window and quit from outside as a user's session would.
#pragma once

#include <Command.h>
#include <Desktop.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelk::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kPelkSignature = "application/x-vnd.QRV-Pelk";

inline std::string
readFile(const fs::path& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// Where the icon theme holds the icon file NAME that the build wrote
// ("pelk-SIZE.png" or "pelk.svg"): "SIZExSIZE/apps/pelk.png" or
// "scalable/apps/pelk.svg"; "" for any other name.
inline std::string
iconPlace(const std::string& name)
{
	if (name == "pelk.svg")
		return "scalable/apps/pelk.svg";
	const std::string prefix = "pelk-", suffix = ".png";
	if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0
		|| name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
		return "";
	std::string size = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
	if (size.find_first_not_of("0123456789") != std::string::npos)
		return "";
	return size + "x" + size + "/apps/pelk.png";
}

// The test's own environment with each "NAME=value" of OVERRIDES in place
// of NAME's value.
inline std::vector<std::string>
environmentWith(const std::vector<std::string>& overrides)
{
	std::vector<std::string> result;
	auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
	for (char** entry = environ; *entry != nullptr; entry++) {
		std::string name = nameOf(*entry);
		bool replaced = false;
		for (const std::string& override : overrides)
			replaced = replaced || nameOf(override) == name;
		if (!replaced)
			result.push_back(*entry);
	}
	result.insert(result.end(), overrides.begin(), overrides.end());
	return result;
}

// Starts ARGS (searched on PATH) with ENVIRONMENT, standard input from
// /dev/null and the outputs into the files OUT and ERR (none: passed on).
inline pid_t
spawnWith(const std::vector<std::string>& args, const std::vector<std::string>& environment,
	const std::string& out = {}, const std::string& err = {})
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	if (!out.empty())
		posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
			0600);
	if (!err.empty())
		posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
			0600);
	std::vector<char*> argv = detail::argvOf(args);
	std::vector<char*> envp = detail::argvOf(environment);
	pid_t pid = -1;
	int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	detail::check(error, ("cannot start " + args[0]).c_str());
	return pid;
}

// PID's exit status once it has ended, or -1 (and PID killed) when it runs
// on past LIMIT.
inline int
waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	int status = 0;
	while (waitpid(pid, &status, WNOHANG) != pid) {
		if (std::chrono::steady_clock::now() > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for(10ms);
	}
	return exitStatus(status);
}

struct Outputs {
	int status;  // -1: still running after the limit, killed
	std::string out;
	std::string err;
};

inline Outputs
runWithOutputs(const std::vector<std::string>& args,
	const std::vector<std::string>& environment = environmentWith({}),
	std::chrono::milliseconds limit = 30s)
{
	TempDir folder("pelk-outputs");
	pid_t pid = spawnWith(args, environment, (folder / "out").string(), (folder / "err").string());
	int status = waitForExit(pid, limit);
	return {status, readFile(folder / "out"), readFile(folder / "err")};
}

// The process that runs the program file PROGRAM, waited for up to LIMIT;
// -1 when none appears.
inline pid_t
processRunning(const fs::path& program, std::chrono::milliseconds limit = 20s)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	for (;;) {
		for (const auto& entry : fs::directory_iterator("/proc")) {
			std::error_code error;
			fs::path exe = fs::read_symlink(entry.path() / "exe", error);
			if (!error && exe == program)
				return std::stoi(entry.path().filename().string());
		}
		if (std::chrono::steady_clock::now() > deadline)
			return -1;
		std::this_thread::sleep_for(20ms);
	}
}

// The first folder of PID's PATH.
inline std::string
firstPathFolder(pid_t pid)
{
	std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
	for (size_t at = 0; at < environment.size(); at = environment.find('\0', at) + 1) {
		if (environment.compare(at, 5, "PATH=") == 0) {
			size_t end = environment.find_first_of(std::string(":\0", 2), at);
			return environment.substr(at + 5, end - at - 5);
		}
		if (environment.find('\0', at) == std::string::npos)
			break;
	}
	return "";
}

// One start of an installed Pelk under the display, with a home, settings
// folder and runtime folder of its own. The test process is made the
// reaper of its orphans, so a program started through a launcher that
// exits at once (gio launch) can be waited for as well.
class InstalledPelk {
public:
	// PREFIX is the installed tree (bin/, libexec/pelk/); COMMAND starts
	// the program, with PATH_FRONT before the test's PATH.
	InstalledPelk(const fs::path& prefix, const std::vector<std::string>& command,
		const std::string& pathFront = "")
		: fPrefix(fs::canonical(prefix))
	{
		prctl(PR_SET_CHILD_SUBREAPER, 1);
		fs::create_directories(fHome / "runtime");
		fs::permissions(fHome / "runtime", fs::perms::owner_all);
		std::string path = std::getenv("PATH");
		fEnvironment = environmentWith(
			{"HOME=" + fHome.str(), "XDG_RUNTIME_DIR=" + (fHome / "runtime").string(),
				"XDG_CONFIG_HOME=" + (fHome / "config").string(),
				"XDG_CACHE_HOME=" + (fHome / "cache").string(),
				"PATH=" + (pathFront.empty() ? path : pathFront + ":" + path)});
		fStarter = spawnWith(command, fEnvironment);
	}

	~InstalledPelk()
	{
		if (fStarter == fProgram)
			fStarter = -1;
		for (pid_t pid : {fStarter, fProgram}) {
			if (pid > 0 && kill(pid, SIGKILL) == 0)
				waitpid(pid, nullptr, 0);
		}
	}

	InstalledPelk(const InstalledPelk&) = delete;
	InstalledPelk& operator=(const InstalledPelk&) = delete;

	fs::path program() const { return fPrefix / "libexec/pelk/Pelk"; }

	// Waits for the prefix's own program to run and show its main window.
	void expectStarted()
	{
		fProgram = processRunning(program());
		ASSERT_GT(fProgram, 0) << program() << " did not start";
		EXPECT_EQ(fs::weakly_canonical(ProgramsFirstPathFolder()), fPrefix / "libexec/pelk")
			<< "the web-link launcher is not first on the program's PATH";
		ASSERT_NO_THROW(Desktop::findWindow("Pelk", 30s));
	}

	// Quits it as the session would, with the prefix's pelk-send: the
	// program saves its (empty) list into this run's settings folder and
	// exits with 0.
	void expectQuits()
	{
		Outputs sent = runWithOutputs(
			{(fPrefix / "bin/pelk-send").string(), kPelkSignature, "B_QUIT_REQUESTED"},
			fEnvironment);
		EXPECT_EQ(sent.status, 0) << sent.err;
		EXPECT_EQ(waitForExit(fProgram, 30s), 0);
		fProgram = -1;
		EXPECT_TRUE(fs::exists(fHome / "config/Pelk.conf"));
		if (fStarter > 0 && waitpid(fStarter, nullptr, WNOHANG) != 0)
			fStarter = -1;
	}

	// The exit status of the command that started the program (for a
	// launcher; the start script becomes the program itself).
	int starterStatus()
	{
		int status = waitForExit(fStarter, 30s);
		fStarter = -1;
		return status;
	}

private:
	// A program found in the middle of its exec shows no environment yet:
	// it is read again until it does (or 5 s have passed).
	std::string ProgramsFirstPathFolder() const
	{
		std::string folder = firstPathFolder(fProgram);
		for (int tries = 0; folder.empty() && tries < 250; tries++) {
			std::this_thread::sleep_for(20ms);
			folder = firstPathFolder(fProgram);
		}
		return folder;
	}

	fs::path fPrefix;
	TempDir fHome{"pelk-home"};
	std::vector<std::string> fEnvironment;
	pid_t fStarter = -1;
	pid_t fProgram = -1;
};

}  // namespace pelk::test
