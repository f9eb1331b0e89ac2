// Running the fixture scripts and other helper commands from a test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace pelk::test {

struct CommandResult {
	int status;          // exit code, or 128 + signal number
	std::string output;  // what the command wrote to standard output
};

// tests/fixtures/NAME in the source tree (PELK_SOURCE_DIR, set by pelk_test,
// or the folder beside this header).
inline std::string
fixturePath(const std::string& name)
{
	const char* source = std::getenv("PELK_SOURCE_DIR");
	std::filesystem::path root = source && *source
		? std::filesystem::path(source) / "tests"
		: std::filesystem::path(__FILE__).parent_path().parent_path();
	return (root / "fixtures" / name).string();
}

inline int
exitStatus(int waitStatus)
{
	if (WIFEXITED(waitStatus))
		return WEXITSTATUS(waitStatus);
	return 128 + WTERMSIG(waitStatus);
}

namespace detail {

inline std::vector<char*>
argvOf(const std::vector<std::string>& args)
{
	std::vector<char*> argv;
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	return argv;
}

inline void
check(int error, const char* what)
{
	if (error != 0)
		throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

}  // namespace detail

// Starts ARGS (searched on PATH) with standard input from /dev/null and the
// test's own environment. The caller reaps it with waitCommand().
inline pid_t
spawnCommand(const std::vector<std::string>& args)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	std::vector<char*> argv = detail::argvOf(args);
	pid_t pid = -1;
	int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	detail::check(error, ("cannot start " + args[0]).c_str());
	return pid;
}

inline int
waitCommand(pid_t pid)
{
	int status = 0;
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			throw std::runtime_error("waitpid failed");
	return exitStatus(status);
}

// Runs ARGS to the end, feeding INPUT (small: one pipe's worth) on standard
// input; standard error passes through to the test's output.
inline CommandResult
runCommand(const std::vector<std::string>& args, const std::string& input = {})
{
	int in[2], out[2];
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
		throw std::runtime_error("pipe failed");
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, in[0], 0);
	posix_spawn_file_actions_adddup2(&actions, out[1], 1);
	std::vector<char*> argv = detail::argvOf(args);
	pid_t pid = -1;
	int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(in[0]);
	close(out[1]);
	if (error == 0 && !input.empty()) {
		// The child may exit without reading; that is its answer, not ours.
		struct sigaction ignore {
		}, old{};
		ignore.sa_handler = SIG_IGN;
		sigaction(SIGPIPE, &ignore, &old);
		[[maybe_unused]] ssize_t written = write(in[1], input.data(), input.size());
		sigaction(SIGPIPE, &old, nullptr);
	}
	close(in[1]);
	CommandResult result{-1, {}};
	char buffer[4096];
	for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
		if (n > 0)
			result.output.append(buffer, n);
		else if (errno != EINTR)
			break;
	}
	close(out[0]);
	detail::check(error, ("cannot start " + args[0]).c_str());
	result.status = waitCommand(pid);
	return result;
}

// Runs ARGS and throws, with the command line, unless it exits with 0.
inline std::string
runChecked(const std::vector<std::string>& args, const std::string& input = {})
{
	CommandResult result = runCommand(args, input);
	if (result.status != 0) {
		std::string line;
		for (const std::string& arg : args)
			line += (line.empty() ? "" : " ") + arg;
		throw std::runtime_error(
			"'" + line + "' failed with status " + std::to_string(result.status));
	}
	return result.output;
}

}  // namespace pelk::test
