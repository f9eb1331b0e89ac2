#include <Message.h>

#include "AppSocket.h"
#include "Command.h"
#include "TempDir.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <grp.h>
#include <iterator>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const char* const kSignature = "application/x-vnd.pelk-test-probe";
const uid_t kNobody = 65534;

// A running probe application; its standard output and error come through
// one pipe, read line by line.
class Probe {
public:
	// wrapper: a command that runs the probe, such as prlimit with its options.
	explicit Probe(const std::vector<std::string>& arguments = {}, const std::string& cwd = "/",
		const std::vector<std::string>& wrapper = {})
	{
		int out[2];
		if (pipe2(out, O_CLOEXEC) != 0)
			throw std::runtime_error("pipe failed");
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_adddup2(&actions, out[1], 1);
		posix_spawn_file_actions_adddup2(&actions, out[1], 2);
		posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
		std::vector<std::string> args = wrapper;
		args.push_back(PROBE_PATH);
		args.insert(args.end(), arguments.begin(), arguments.end());
		std::vector<char*> argv = pelk::test::detail::argvOf(args);
		int error = posix_spawnp(&fPid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		close(out[1]);
		fOutput = out[0];
		pelk::test::detail::check(error, "cannot start the probe");
	}
	~Probe()
	{
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			Wait();
		}
		close(fOutput);
	}

	// The next line, or "" at the end of the output.
	std::string Line()
	{
		for (;;) {
			size_t end = fBuffer.find('\n');
			if (end != std::string::npos) {
				std::string line = fBuffer.substr(0, end);
				fBuffer.erase(0, end + 1);
				fLines.push_back(line);
				return line;
			}
			char chunk[4096];
			ssize_t n = read(fOutput, chunk, sizeof chunk);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				return "";
			fBuffer.append(chunk, n);
		}
	}

	// Reads lines up to one that starts with prefix; returns it.
	std::string WaitFor(const std::string& prefix)
	{
		for (std::string line = Line(); !line.empty() || !AtEnd(); line = Line()) {
			if (line.compare(0, prefix.size(), prefix) == 0)
				return line;
		}
		return "";
	}

	int Wait()
	{
		int status = pelk::test::waitCommand(fPid);
		fPid = -1;
		return status;
	}

	const std::vector<std::string>& Lines() const { return fLines; }
	pid_t Pid() const { return fPid; }

private:
	bool AtEnd()
	{
		struct pollfd fd = {fOutput, POLLIN, 0};
		return poll(&fd, 1, 0) == 1 && (fd.revents & POLLHUP) && fBuffer.empty()
			&& !(fd.revents & POLLIN);
	}

	pid_t fPid = -1;
	int fOutput;
	std::string fBuffer;
	std::vector<std::string> fLines;
};

// pelk-send's exit status and what it wrote (standard error included).
pelk::test::CommandResult
pelkSend(std::vector<std::string> arguments)
{
	std::vector<std::string> command = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELK_SEND_PATH};
	command.insert(command.end(), arguments.begin(), arguments.end());
	return pelk::test::runCommand(command);
}

// Sets (or, with NULL, unsets) an environment variable until the end of
// the scope.
class ScopedVariable {
public:
	ScopedVariable(const char* name, const char* value) : fName(name)
	{
		const char* old = getenv(name);
		fHad = old != nullptr;
		if (fHad)
			fOld = old;
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~ScopedVariable()
	{
		if (fHad)
			setenv(fName.c_str(), fOld.c_str(), 1);
		else
			unsetenv(fName.c_str());
	}

private:
	std::string fName;
	std::string fOld;
	bool fHad;
};

class Port : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("XDG_RUNTIME_DIR", fRuntime.str().c_str(), 1);
		setenv("PELK_PROBE_SIGNATURE", kSignature, 1);
	}

	std::string Folder() const { return fRuntime.str() + "/pelk"; }
	std::string Socket() const { return Folder() + "/application_x-vnd.pelk-test-probe"; }

	pelk::test::Watchdog fWatchdog{60s};
	pelk::test::TempDir fRuntime{"pelk-port-test"};
	pelk::test::TempDir fFiles{"pelk-port-files"};
};

TEST_F(Port, SecondStartHandsItsFilesToTheFirst)
{
	Probe first({"first.wav"}, fFiles.str());
	EXPECT_EQ(first.Line(), "ready");
	// Its own file arguments come to it as well.
	EXPECT_EQ(first.Line(), "refs " + fFiles.str() + "/first.wav local");

	Probe second({"relative.wav", "/abs/other.wav", "--an-option"}, fFiles.str());
	EXPECT_EQ(second.Wait(), 0);
	EXPECT_EQ(second.Line(), "");  // it never got as far as running
	EXPECT_EQ(first.Line(), "refs " + fFiles.str() + "/relative.wav /abs/other.wav remote");

	{
		// No files: the first is asked to show its window, with the
		// launcher's id of this start when it has one.
		ScopedVariable none("DESKTOP_STARTUP_ID", nullptr);
		Probe third;
		EXPECT_EQ(third.Wait(), 0);
		EXPECT_EQ(first.Line(), "relaunch without an id");
		ScopedVariable id("DESKTOP_STARTUP_ID", "launcher-7-host-probe-0_TIME1234");
		Probe fourth;
		EXPECT_EQ(fourth.Wait(), 0);
		EXPECT_EQ(first.Line(), "relaunch launcher-7-host-probe-0_TIME1234");
	}

	EXPECT_EQ(pelkSend({kSignature, "B_QUIT_REQUESTED"}).status, 0);
	EXPECT_EQ(first.Line(), "quit");
	EXPECT_EQ(first.Wait(), 0);
	EXPECT_FALSE(std::filesystem::exists(Socket()));
}

TEST_F(Port, PelkSendDelivers)
{
	const struct {
		std::vector<std::string> arguments;
		std::string line;
	} cases[] = {
		{{"SvSr"}, "message SvSr remote"},
		{{"'SvSr'"}, "message SvSr remote"},
		{{"B_REFS_RECEIVED", "/music/a.wav", "b.wav"},
			"refs /music/a.wav " + fFiles.str() + "/b.wav remote"},
		{{"B_QUIT_REQUESTED"}, "quit"},
	};
	Probe probe;
	ASSERT_EQ(probe.Line(), "ready");
	for (const auto& c : cases) {
		std::vector<std::string> arguments = {kSignature};
		arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
		std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && exec \"$@\" 2>&1",
			fFiles.str(), PELK_SEND_PATH};
		command.insert(command.end(), arguments.begin(), arguments.end());
		pelk::test::CommandResult result = pelk::test::runCommand(command);
		EXPECT_EQ(result.status, 0) << result.output;
		EXPECT_EQ(probe.Line(), c.line);
	}
	EXPECT_EQ(probe.Wait(), 0);
}

TEST_F(Port, PelkSendSaysWhatWentWrong)
{
	const struct {
		std::vector<std::string> arguments;
		std::string says;
	} cases[] = {
		{{kSignature, "SvSr"}, "no running application with signature " + std::string(kSignature)},
		{{kSignature, "TOOLONG"}, "unknown message code TOOLONG"},
		{{kSignature, "B_REFS_RECEIVED"}, "B_REFS_RECEIVED needs at least one file"},
		{{kSignature, "SvSr", "file"}, "files go only with B_REFS_RECEIVED"},
		{{kSignature}, "usage: pelk-send"},
	};
	for (const auto& c : cases) {
		pelk::test::CommandResult result = pelkSend(c.arguments);
		EXPECT_NE(result.status, 0);
		EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
	}
}

TEST_F(Port, SocketLeftByADeadInstanceIsReplaced)
{
	ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
	int fd = socket(AF_UNIX, SOCK_STREAM, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, Socket().c_str());
	ASSERT_EQ(bind(fd, (struct sockaddr*)&address, sizeof address), 0);
	close(fd);  // bound, never listened: as a crashed instance leaves it

	Probe probe;
	EXPECT_EQ(probe.Line(), "ready");
	EXPECT_EQ(pelkSend({kSignature, "SvSr"}).status, 0);
	EXPECT_EQ(probe.Line(), "message SvSr remote");
}

TEST_F(Port, FolderThatIsNotOursAloneIsRefused)
{
	const struct {
		const char* name;
		uid_t owner;
		mode_t mode;
	} cases[] = {
		{"owned by another user", kNobody, 0700},
		{"open to others", geteuid(), 0755},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.owner != geteuid() && geteuid() != 0)
			continue;  // only root can give the folder away
		std::filesystem::remove_all(Folder());
		ASSERT_EQ(mkdir(Folder().c_str(), c.mode), 0);
		ASSERT_EQ(chmod(Folder().c_str(), c.mode), 0);
		ASSERT_EQ(chown(Folder().c_str(), c.owner, c.owner), 0);
		Probe probe;
		EXPECT_EQ(probe.Line(),
			Folder()
				+ " is not a private folder of this user; messages "
				  "between applications are off");
		EXPECT_EQ(probe.WaitFor("ready"), "ready");
		EXPECT_FALSE(std::filesystem::exists(Socket()));
		pelk::test::CommandResult sent = pelkSend({kSignature, "B_QUIT_REQUESTED"});
		EXPECT_NE(sent.status, 0);
		EXPECT_NE(sent.output.find("is not a private folder of this user"), std::string::npos);
	}
}

// Sends a frame as user nobody, from a forked child (the test runs as
// root). Exit codes: 0 refused after connecting, 1 accepted, 2 could not
// connect at all, 3 could not become nobody.
int
sendAsNobody(const std::string& path, const std::string& frame)
{
	pid_t pid = fork();
	if (pid == 0) {
		if (setgroups(0, NULL) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
			_exit(3);
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		strcpy(address.sun_path, path.c_str());
		if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0)
			_exit(2);
		[[maybe_unused]] ssize_t sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
		char answer[4];
		_exit(recv(fd, answer, sizeof answer, MSG_WAITALL) == 4 ? 1 : 0);
	}
	return pelk::test::waitCommand(pid);
}

TEST_F(Port, AnotherUserIsRefused)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root to act as another user";
	Probe probe;
	ASSERT_EQ(probe.Line(), "ready");
	std::string frame = AppSocket::Frame(BMessage('Evil'));
	// The temporary folder above must let nobody pass for either layer.
	ASSERT_EQ(chmod(fRuntime.str().c_str(), 0711), 0);

	// First layer: the owner-only folder keeps the socket out of reach.
	EXPECT_EQ(sendAsNobody(Socket(), frame), 2);

	// Second layer, with the folder and the socket opened up: the
	// connection is made, and the peer's uid refuses it.
	ASSERT_EQ(chmod(Folder().c_str(), 0711), 0);
	ASSERT_EQ(chmod(Socket().c_str(), 0666), 0);
	EXPECT_EQ(sendAsNobody(Socket(), frame), 0);
	EXPECT_EQ(probe.Line(),
		std::string(kSignature)
			+ ": refused a message from user 65534: "
			  "only this user (0) may send messages to it");

	// Our own message afterwards arrives, and the refused one never did.
	ASSERT_EQ(chmod(Folder().c_str(), 0700), 0);
	EXPECT_EQ(pelkSend({kSignature, "Mark"}).status, 0);
	EXPECT_EQ(probe.Line(), "message Mark remote");
	EXPECT_EQ(pelkSend({kSignature, "B_QUIT_REQUESTED"}).status, 0);
	EXPECT_EQ(probe.Line(), "quit");
	EXPECT_EQ(probe.Wait(), 0);
}

TEST_F(Port, DamagedOrForeignBytesAreDropped)
{
	Probe probe;
	ASSERT_EQ(probe.Line(), "ready");
	std::string flat = AppSocket::Frame(BMessage('Good'));
	const struct {
		const char* name;
		std::string bytes;
	} cases[] = {
		{"not our protocol", "GET / HTTP/1.0\r\n\r\n"},
		{"a huge announced size", std::string("PlkP\xff\xff\xff\x7f", 8)},
		{"cut short", flat.substr(0, flat.size() - 3)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		strcpy(address.sun_path, Socket().c_str());
		ASSERT_EQ(connect(fd, (struct sockaddr*)&address, sizeof address), 0);
		ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), (ssize_t)c.bytes.size());
		shutdown(fd, SHUT_WR);
		char answer[4];
		EXPECT_EQ(recv(fd, answer, sizeof answer, MSG_WAITALL), 0);  // closed, no answer
		close(fd);
	}
	EXPECT_EQ(pelkSend({kSignature, "B_QUIT_REQUESTED"}).status, 0);
	// Nothing of the above reached the application.
	EXPECT_EQ(probe.WaitFor("quit"), "quit");
	for (const std::string& line : probe.Lines())
		EXPECT_NE(line.compare(0, 8, "message "), 0) << line;
	EXPECT_EQ(probe.Wait(), 0);
}

// A connection that says nothing; -1 when none could be made (EAGAIN
// while the backlog stays full, at once without blocking, else after 6 s).
int
connectTo(const std::string& path, bool blocking = true)
{
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
	struct timeval limit = {6, 0};
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, path.c_str());
	if (connect(fd, (struct sockaddr*)&address, sizeof address) == 0)
		return fd;
	int error = errno;
	close(fd);
	errno = error;
	return -1;
}

struct Descriptors {
	std::vector<int> fds;
	~Descriptors()
	{
		for (int fd : fds)
			close(fd);
	}
};

// The state letter of a thread's stat file ('T' when stopped).
char
stateOf(const std::filesystem::path& stat)
{
	std::ifstream file(stat);
	std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	size_t end = all.rfind(')');
	return end != std::string::npos && end + 2 < all.size() ? all[end + 2] : '?';
}

// Stops a process and waits until every thread of it has stopped, so that
// none is still accepting.
void
stop(pid_t pid)
{
	ASSERT_EQ(kill(pid, SIGSTOP), 0);
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	auto allStopped = [&] {
		for (const auto& task : std::filesystem::directory_iterator(tasks)) {
			if (stateOf(task.path() / "stat") != 'T')
				return false;
		}
		return true;
	};
	for (int tries = 0; !allStopped(); tries++) {
		ASSERT_LT(tries, 500) << "the process did not stop";
		std::this_thread::sleep_for(10ms);
	}
}

// The processor time a process has used so far, user and system.
double
cpuSeconds(pid_t pid)
{
	std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
	std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// After the name in parentheses come the fields from the third on;
	// utime and stime are the 14th and 15th.
	std::istringstream fields(all.substr(all.rfind(')') + 1));
	std::string skipped;
	for (int field = 3; field < 14; field++)
		fields >> skipped;
	long user = 0, system = 0;
	fields >> user >> system;
	return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

std::set<rlim_t>
descriptorsOf(pid_t pid)
{
	std::set<rlim_t> used;
	for (const auto& entry :
		std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
		used.insert(std::stoul(entry.path().filename().string()));
	return used;
}

size_t
openDescriptors(pid_t pid)
{
	return descriptorsOf(pid).size();
}

// The lowest descriptor number that a process has free.
rlim_t
lowestFreeDescriptor(pid_t pid)
{
	std::set<rlim_t> used = descriptorsOf(pid);
	rlim_t free = 0;
	while (used.count(free) != 0)
		free++;
	return free;
}

std::string
hostName()
{
	char name[256] = "";
	gethostname(name, sizeof name - 1);
	return name;
}

void
quit(Probe& probe)
{
	EXPECT_EQ(pelkSend({kSignature, "B_QUIT_REQUESTED"}).status, 0);
	EXPECT_EQ(probe.WaitFor("quit"), "quit");
	EXPECT_EQ(probe.Wait(), 0);
}

// Far more idle connections than the port keeps, and few descriptors: the
// port still drains its backlog, serves a real sender at once and is idle
// meanwhile.
TEST_F(Port, IdleConnectionsNeitherStarveASenderNorKeepThePortBusy)
{
	const struct {
		const char* name;
		int limit;
	} cases[] = {
		{"64 descriptors: it keeps 32 connections", 64},
		{"24 descriptors: it keeps half of them", 24},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::string limit = std::to_string(c.limit);
		Probe probe({}, "/", {"prlimit", "--nofile=" + limit + ":" + limit});
		ASSERT_EQ(probe.Line(), "ready");
		size_t ownDescriptors = openDescriptors(probe.Pid());
		Descriptors idle;
		for (int i = 0; i < 200; i++) {
			int fd = connectTo(Socket());
			ASSERT_GE(fd, 0) << "connection " << i << ": " << strerror(errno);
			idle.fds.push_back(fd);
		}
		double before = cpuSeconds(probe.Pid());
		std::this_thread::sleep_for(2s);
		EXPECT_LT(cpuSeconds(probe.Pid()) - before, 0.3) << "seconds of processor time in 2 s";
		EXPECT_LE(openDescriptors(probe.Pid()), ownDescriptors + std::min(32, c.limit / 2));

		auto start = std::chrono::steady_clock::now();
		pelk::test::CommandResult sent = pelkSend({kSignature, "SvSr"});
		EXPECT_EQ(sent.status, 0) << sent.output;
		EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
		EXPECT_EQ(probe.Line(), "message SvSr remote");
		quit(probe);
	}
}

// A connection that does not deliver its message in time is closed, so
// that it holds no descriptor for ever.
TEST_F(Port, ConnectionsThatStallAreClosed)
{
	Probe probe;
	ASSERT_EQ(probe.Line(), "ready");
	std::string frame = AppSocket::Frame(BMessage('Slow'));
	const struct {
		const char* name;
		std::string bytes;
	} cases[] = {
		{"says nothing", ""},
		{"stops in the middle of its message", frame.substr(0, frame.size() / 2)},
	};
	Descriptors stalled;
	for (const auto& c : cases) {
		int fd = connectTo(Socket());
		ASSERT_GE(fd, 0);
		ASSERT_EQ(send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), (ssize_t)c.bytes.size());
		stalled.fds.push_back(fd);
	}
	for (size_t i = 0; i < stalled.fds.size(); i++) {
		SCOPED_TRACE(cases[i].name);
		// Far beyond the port's time: only a connection kept open runs into it.
		struct timeval limit = {15, 0};
		setsockopt(stalled.fds[i], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
		char answer[4];
		EXPECT_EQ(recv(stalled.fds[i], answer, sizeof answer, 0), 0) << strerror(errno);
	}
	quit(probe);
	for (const std::string& line : probe.Lines())
		EXPECT_NE(line, "message Slow remote");
}

// Out of descriptors with no connection of its own to give back, the port
// stops accepting for a moment instead of spinning, and serves again as
// soon as descriptors are free.
TEST_F(Port, OutOfDescriptorsThePortWaitsInsteadOfSpinning)
{
	Probe probe;
	ASSERT_EQ(probe.Line(), "ready");
	struct rlimit saved;
	ASSERT_EQ(prlimit(probe.Pid(), RLIMIT_NOFILE, nullptr, &saved), 0);
	struct rlimit none = {lowestFreeDescriptor(probe.Pid()), saved.rlim_max};
	ASSERT_EQ(prlimit(probe.Pid(), RLIMIT_NOFILE, &none, nullptr), 0);
	Descriptors idle;
	for (int i = 0; i < 3; i++)
		idle.fds.push_back(connectTo(Socket()));
	auto sender = std::async(std::launch::async, [] { return pelkSend({kSignature, "SvSr"}); });

	double before = cpuSeconds(probe.Pid());
	std::this_thread::sleep_for(1500ms);
	EXPECT_LT(cpuSeconds(probe.Pid()) - before, 0.3) << "seconds of processor time in 1.5 s";
	ASSERT_EQ(prlimit(probe.Pid(), RLIMIT_NOFILE, &saved, nullptr), 0);
	pelk::test::CommandResult sent = sender.get();
	EXPECT_EQ(sent.status, 0) << sent.output;
	EXPECT_EQ(probe.Line(), "message SvSr remote");
	quit(probe);
}

TEST_F(Port, SenderToAStoppedInstanceGivesUp)
{
	const struct {
		const char* name;
		bool fillBacklog;
		const char* says;
	} cases[] = {
		{"its backlog has room", false, " gave no answer within 5 seconds: it may be stopped"},
		{"its backlog is full", true, " took no connection within 5 seconds: it may be stopped"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Probe probe;
		ASSERT_EQ(probe.Line(), "ready");
		ASSERT_NO_FATAL_FAILURE(stop(probe.Pid()));
		Descriptors waiting;
		if (c.fillBacklog) {
			for (int fd; waiting.fds.size() < 1000 && (fd = connectTo(Socket(), false)) >= 0;)
				waiting.fds.push_back(fd);
			ASSERT_EQ(errno, EAGAIN);
		}
		auto start = std::chrono::steady_clock::now();
		pelk::test::CommandResult sent = pelkSend({kSignature, "SvSr"});
		EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
		EXPECT_NE(sent.status, 0);
		EXPECT_NE(sent.output.find(kSignature + std::string(c.says)), std::string::npos)
			<< sent.output;
		ASSERT_EQ(kill(probe.Pid(), SIGCONT), 0);
		// A message that was written but not answered still arrives, as
		// the sender said it might.
		if (!c.fillBacklog) {
			EXPECT_EQ(probe.Line(), "message SvSr remote");
		}
		quit(probe);
	}
}

// Without a runtime folder the socket lives in the user's state folder, so
// a folder that another user made at the old shared path cannot turn
// single launch off.
TEST_F(Port, WithoutARuntimeFolderTheSocketIsInTheStateFolder)
{
	std::string shared = "/tmp/pelk-" + std::to_string(geteuid());
	bool made = mkdir(shared.c_str(), 0777) == 0;
	if (made) {
		ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
		if (geteuid() == 0) {
			ASSERT_EQ(chown(shared.c_str(), kNobody, kNobody), 0);
		}
	}
	ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
	ScopedVariable home("HOME", (fFiles.str() + "/home").c_str());
	const struct {
		const char* name;
		std::string stateHome;
		std::string folder;
	} cases[] = {
		{"XDG_STATE_HOME", fFiles.str() + "/state", fFiles.str() + "/state/pelk/" + hostName()},
		{"the default", "", fFiles.str() + "/home/.local/state/pelk/" + hostName()},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ScopedVariable state("XDG_STATE_HOME", c.stateHome.empty() ? nullptr : c.stateHome.c_str());
		Probe first;
		EXPECT_EQ(first.Line(), "ready");
		struct stat info;
		ASSERT_EQ(lstat(c.folder.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, 0700u);
		EXPECT_EQ(info.st_uid, geteuid());
		EXPECT_TRUE(std::filesystem::exists(c.folder + "/application_x-vnd.pelk-test-probe"));
		Probe second;  // a single launch: it hands over to the first and ends
		EXPECT_EQ(second.Wait(), 0);
		EXPECT_EQ(first.Line().rfind("relaunch ", 0), 0u) << "the first heard of it";
		EXPECT_EQ(pelkSend({kSignature, "SvSr"}).status, 0);
		EXPECT_EQ(first.Line(), "message SvSr remote");
		quit(first);
	}
	if (made)
		rmdir(shared.c_str());
}

TEST_F(Port, SocketPathTooLongTurnsSingleLaunchOff)
{
	std::string runtime = fRuntime.str() + "/" + std::string(100, 'r');
	ScopedVariable variable("XDG_RUNTIME_DIR", runtime.c_str());
	std::string socket = runtime + "/pelk/application_x-vnd.pelk-test-probe";
	Probe first;
	EXPECT_EQ(first.Line(),
		"The socket " + socket + " is too long for a socket's address ("
			+ std::to_string(socket.size())
			+ " bytes, at most 107): single launch is off for this run");
	EXPECT_EQ(first.WaitFor("ready"), "ready");
	Probe second;  // runs as well
	EXPECT_EQ(second.WaitFor("ready"), "ready");
	pelk::test::CommandResult sent = pelkSend({kSignature, "SvSr"});
	EXPECT_NE(sent.status, 0);
	EXPECT_NE(sent.output.find("too long"), std::string::npos) << sent.output;
}

}  // namespace
