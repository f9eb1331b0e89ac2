/*
 * Runs a shell command and takes the first line of its standard output as a token. Run starts the
 * shell with a pipe as its output, ReadAll collects from that pipe until its end or the deadline,
 * and the shell is reaped before its exit status is judged. fError holds the reason for the last
 * failure and is emptied on success.
 */
#include "TokenCommand.h"

#include <OS.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace {

// Reads OUT until the end or DEADLINE; false when time ran out.
bool
ReadAll(int out, bigtime_t deadline, std::string* output)
{
	char buffer[4096];
	for (;;) {
		bigtime_t left = deadline - system_time();
		pollfd reading = {out, POLLIN, 0};
		// The added millisecond rounds up, so a remainder under 1 ms still waits instead of
		// spinning with a zero timeout.
		if (left <= 0 || poll(&reading, 1, (int)(left / 1000) + 1) == 0)
			return false;
		ssize_t got = read(out, buffer, sizeof buffer);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return true;
		// Output past the limit is read and dropped, so the command does not block on a full pipe.
		// The test comes before the append, so up to 4095 bytes more may be kept.
		if (output->size() < BTokenCommand::kMaxOutput)
			output->append(buffer, got);
	}
}

int
ExitStatus(int waitStatus)
{
	// As shells report it, death by signal 9 gives 137.
	return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

BTokenCommand::BTokenCommand(const char* commandLine) : fCommandLine(commandLine)
{
}

status_t
BTokenCommand::Run(BString* token, bigtime_t timeout)
{
	token->SetTo("");
	int pipeEnds[2];
	if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
		fError = "cannot start it (no pipe)";
		return B_ERROR;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	// The duplicate at descriptor 1 lacks the close-on-exec flag, so it survives into the shell
	// while both original pipe ends close.
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
	// A group of its own, so that the time limit ends what the shell started.
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
	posix_spawnattr_setpgroup(&attributes, 0);
	const char* argv[] = {"sh", "-c", fCommandLine.String(), NULL};
	pid_t pid = -1;
	int error =
		posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attributes);
	// The parent must drop its own write end, or ReadAll would never see the end of the output.
	close(pipeEnds[1]);
	if (error != 0) {
		close(pipeEnds[0]);
		fError = "cannot start a shell";
		return B_ERROR;
	}
	std::string output;
	bool ended = ReadAll(pipeEnds[0], system_time() + timeout, &output);
	close(pipeEnds[0]);
	// A negative pid addresses the whole group, whose id is the shell's pid. It comes before
	// waitpid, which would otherwise wait for the command to finish by itself.
	if (!ended)
		kill(-pid, SIGKILL);
	int status = 0;
	waitpid(pid, &status, 0);
	if (!ended) {
		fError = ("no answer within " + std::to_string(timeout / 1000000) + " s").c_str();
		return B_TIMED_OUT;
	}
	// Without a newline the whole output is the line; "tok\r\nmore" gives "tok".
	std::string line = output.substr(0, output.find('\n'));
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	if (ExitStatus(status) != 0 || line.empty()) {
		std::string why = "exit status " + std::to_string(ExitStatus(status));
		fError = (ExitStatus(status) == 0 ? why + ", no token printed" : why).c_str();
		return B_ERROR;
	}
	token->SetTo(line.c_str());
	fError = "";
	return B_OK;
}
