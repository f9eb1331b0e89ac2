// The connection: the order addresses are tried in, talking over IPv4 and
// IPv6 on any port, its lines, the failures it names, its time limits and
// keepalive, and a name with two addresses of which the first is dead.
#include <LayerConnection.h>

#include <Command.h>
#include <LoopbackAddress.h>
#include <TcpListener.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Limits are in microseconds, in the order connect, reply, whole exchange: here 0.5 s, 0.5 s and
// 10 s.
const LayerConnection::Limits kShort = {500000, 500000, 10000000};

// A listener on ADDRESS (IPv4 or IPv6) and PORT (0: any free one) that
// runs SERVE on each connection it accepts, one after another.
class Listener {
public:
	using Serve = std::function<void(int client, const Listener& listener)>;

	Listener(const std::string& address, int port, Serve serve, int backlog = 16)
		: fServe(std::move(serve)),
		  fSocket(address, port, backlog)
	{
		if (fServe)
			fThread = std::thread([this] { Accept(); });
	}

	~Listener()
	{
		fStop = true;
		shutdown(fSocket.fd(), SHUT_RDWR);
		if (fThread.joinable())
			fThread.join();
	}

	int port() const { return fSocket.port(); }
	int accepted() const { return fAccepted; }
	bool stopping() const { return fStop; }

private:
	void Accept()
	{
		while (!fStop) {
			pollfd wait = {fSocket.fd(), POLLIN, 0};
			if (poll(&wait, 1, 50) <= 0)
				continue;
			int client = fSocket.accept();
			if (client < 0)
				continue;
			fAccepted++;
			fServe(client, *this);
			close(client);
		}
	}

	Serve fServe;
	pelk::test::TcpListener fSocket;
	std::atomic<bool> fStop{false};
	std::atomic<int> fAccepted{0};
	std::thread fThread;
};

void
SendAll(int client, const std::string& bytes)
{
	// Without MSG_NOSIGNAL, sending to a client that has already closed would raise SIGPIPE and
	// end the test program.
	send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Reads until the client closes or the listener goes away.
void
DrainUntilClosed(int client, const Listener& listener)
{
	char buffer[4096];
	while (!listener.stopping()) {
		pollfd wait = {client, POLLIN, 0};
		if (poll(&wait, 1, 50) > 0 && recv(client, buffer, sizeof buffer, 0) <= 0)
			return;
	}
}

// Greets, answers one line with "got " and that line, then waits.
void
Greet(int client, const Listener& listener)
{
	SendAll(client, "+OK hello\r\n");
	std::string line;
	char c;
	while (recv(client, &c, 1, 0) == 1 && c != '\n')
		line += c;
	// The line still holds its carriage return, since reading stops at the newline: "ping\r\n" is
	// kept as "ping\r" and answered with "got ping\r\n".
	SendAll(client, "got " + line + "\n");
	DrainUntilClosed(client, listener);
}

TEST(ConnectionOrder, FamiliesTakeTurnsInTheResolversOrder)
{
	struct Case {
		std::vector<int> families;
		std::vector<int> order;  // positions in the resolver's list
	};
	// The first entry's family begins, then the families alternate, each keeping its own order,
	// until one runs out. In the first case the IPv6 entries 0 and 1 and the IPv4 entries 2, 3 and
	// 4 give 0, 2, 1, 3, 4.
	const std::vector<Case> cases = {
		{{AF_INET6, AF_INET6, AF_INET, AF_INET, AF_INET}, {0, 2, 1, 3, 4}},
		{{AF_INET, AF_INET6, AF_INET6}, {0, 1, 2}},
		{{AF_INET, AF_INET, AF_INET6}, {0, 2, 1}},
		{{AF_INET6, AF_INET, AF_INET6, AF_INET}, {0, 1, 2, 3}},
		{{AF_INET}, {0}},
		{{AF_INET6, AF_INET6}, {0, 1}},
	};
	for (const Case& test : cases) {
		// Sized in advance, because the ai_next pointers refer to elements of this vector and
		// growing it would invalidate them.
		std::vector<addrinfo> entries(test.families.size());
		for (size_t i = 0; i < entries.size(); i++) {
			entries[i] = addrinfo{};
			entries[i].ai_family = test.families[i];
			entries[i].ai_next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
		}
		std::vector<int> order;
		// The returned pointers refer to the entries themselves, so subtracting the first one's
		// address gives the position in the resolver's list.
		for (const addrinfo* entry : LayerConnection::connectOrder(&entries[0]))
			order.push_back((int)(entry - &entries[0]));
		EXPECT_EQ(order, test.order);
	}
}

TEST(Connection, TalksOverIPv4AndIPv6OnAnyPort)
{
	pelk::test::Watchdog watchdog(30s);
	pelk::test::LoopbackAddress address(2110);
	for (std::string host : {address.str(), std::string("::1")}) {
		SCOPED_TRACE(host);
		Listener listener(host, host == "::1" ? 0 : 2110, Greet);
		LayerConnection connection;
		connection.SetLimits(kShort);
		ASSERT_EQ(connection.Connect(host.c_str(), listener.port()), B_OK)
			<< connection.ErrorText();
		EXPECT_TRUE(connection.IsOpen());
		BString line;
		ASSERT_EQ(connection.ReadLine(&line, 100), B_OK);
		EXPECT_STREQ(line.String(), "+OK hello");
		ASSERT_EQ(connection.Write("ping\r\n", 6), B_OK);
		char buffer[64];
		ssize_t read = connection.Read(buffer, sizeof buffer);
		// A failed Read returns -1, which as a string length would become a huge number, hence the
		// fallback to 0.
		EXPECT_EQ(std::string(buffer, read > 0 ? read : 0), "got ping\r\n");
		connection.Close();
		EXPECT_FALSE(connection.IsOpen());
		EXPECT_EQ(listener.accepted(), 1);
	}
}

TEST(Connection, ReadsLinesAndBytesInStep)
{
	pelk::test::Watchdog watchdog(30s);
	// With a limit of 9, "long-line-beyond" gives "long-line" and the rest of that line is
	// dropped, as the next result is the empty line. Both "\r\n" and "\n" end a line, while a lone
	// "\r" inside one is kept.
	const std::string bytes = "one\r\ntwo\nlong-line-beyond\r\n\r\nr\rin\r\nrest";
	Listener listener("::1", 0, [&](int client, const Listener&) { SendAll(client, bytes); });
	LayerConnection connection;
	connection.SetLimits(kShort);
	ASSERT_EQ(connection.Connect("::1", listener.port()), B_OK);
	BString line;
	const std::vector<std::string> expected = {"one", "two", "long-line", "", "r\rin"};
	for (const std::string& want : expected) {
		ASSERT_EQ(connection.ReadLine(&line, 9), B_OK);
		EXPECT_EQ(std::string(line.String(), line.Length()), want);
	}
	char buffer[2];
	ASSERT_EQ(connection.Read(buffer, sizeof buffer), 2);
	EXPECT_EQ(std::string(buffer, 2), "re");
	// The rest, "st", then the end: a cut last line is no line.
	EXPECT_EQ(connection.ReadLine(&line, 9), B_ERROR);
	EXPECT_STREQ(connection.ErrorText(), "CONNECTION CLOSED BY SERVER");
	// The failed ReadLine has used up "st", so Read reports the end of the stream with 0, not an
	// error.
	EXPECT_EQ(connection.Read(buffer, sizeof buffer), 0);
}

// A listener whose backlog is full: connecting to it gets no answer.
struct FullListener {
	FullListener(const std::string& address, int port) : listener(address, port, nullptr, 0)
	{
		sockaddr_in target{};
		target.sin_family = AF_INET;
		target.sin_port = htons(listener.port());
		inet_pton(AF_INET, address.c_str(), &target.sin_addr);
		// How many connections fit in a backlog of 0 is left to the system, so connections are
		// added until one stays unanswered for 300 ms. They are kept open in fillers, because
		// closing them could make room again.
		for (int i = 0; i < 8; i++) {
			int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
			fillers.push_back(fd);
			connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
			pollfd wait = {fd, POLLOUT, 0};
			if (poll(&wait, 1, 300) == 0)
				return;
		}
		throw std::runtime_error("the listener's backlog does not fill");
	}
	~FullListener()
	{
		for (int fd : fillers)
			close(fd);
	}
	Listener listener;
	std::vector<int> fillers;
};

TEST(Connection, NamesWhatFailed)
{
	pelk::test::Watchdog watchdog(60s);
	pelk::test::LoopbackAddress nobody(2110);
	pelk::test::LoopbackAddress fullAddress(2110);
	FullListener full(fullAddress.str(), 2110);
	struct Case {
		const char* name;
		std::string host;
		int port;
		const char* text;
		status_t result;
	};
	// The top-level domain "invalid" is reserved and never resolves. Only the timeout has a status
	// of its own; the other failures share B_ERROR and are told apart by their text.
	const std::vector<Case> cases = {
		{"nothing listens", nobody.str(), 2110, "Connection refused", B_ERROR},
		{"a name that does not resolve", "no-such-host.invalid", 110, "RESOLVING HOST", B_ERROR},
		{"a full backlog: no answer to connect", fullAddress.str(), 2110, "TIMED OUT", B_TIMED_OUT},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		LayerConnection connection;
		connection.SetLimits({300000, 300000, 10000000});
		auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(connection.Connect(test.host.c_str(), test.port), test.result);
		EXPECT_STREQ(connection.ErrorText(), test.text);
		EXPECT_FALSE(connection.IsOpen());
		EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
	}
}

// A server silent after connecting, one that sends a byte every 50 ms and
// one that sends without pause: the first is left after the reply limit,
// the others after the limit of the whole exchange.
TEST(Connection, TimeLimits)
{
	pelk::test::Watchdog watchdog(60s);
	Listener silent("::1", 0, DrainUntilClosed);
	Listener trickle("::1", 0, [](int client, const Listener& listener) {
		while (!listener.stopping() && send(client, "x", 1, MSG_NOSIGNAL) == 1)
			std::this_thread::sleep_for(50ms);
	});
	Listener flood("::1", 0, [](int client, const Listener& listener) {
		const std::string lines(65536, 'x');
		while (!listener.stopping() && send(client, lines.data(), lines.size(), MSG_NOSIGNAL) > 0) {
		}
	});
	struct Case {
		const char* name;
		int port;
		LayerConnection::Limits limits;
		std::chrono::milliseconds least, most;
	};
	const std::vector<Case> cases = {
		{"silence", silent.port(), {1000000, 300000, 10000000}, 250ms, 2000ms},
		{"a trickle", trickle.port(), {1000000, 1000000, 600000}, 550ms, 2500ms},
		{"a flood", flood.port(), {1000000, 1000000, 600000}, 550ms, 2500ms},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		LayerConnection connection;
		connection.SetLimits(test.limits);
		auto start = std::chrono::steady_clock::now();
		ASSERT_EQ(connection.Connect("::1", test.port), B_OK);
		char buffer[16];
		ssize_t read;
		while ((read = connection.Read(buffer, sizeof buffer)) > 0) {}
		auto took = std::chrono::steady_clock::now() - start;
		EXPECT_EQ(read, -1);
		EXPECT_STREQ(connection.ErrorText(), "TIMED OUT");
		EXPECT_GE(took, test.least);
		EXPECT_LE(took, test.most);
		BString line;
		EXPECT_EQ(connection.ReadLine(&line, 10), B_ERROR) << "the time is up for the rest too";
	}
}

// A wait with nothing to do until another thread wakes it: Wake() ends a
// ReadUntilWoken() at once, also one made before the wait began; an
// ordinary Read() is not ended by it, and data still comes through a
// wakeable read.
TEST(Connection, AWakeUpEndsOnlyTheWaitThatAsksForIt)
{
	pelk::test::Watchdog watchdog(60s);
	Listener silent("::1", 0, DrainUntilClosed);
	LayerConnection connection;
	connection.SetLimits({1000000, 30000000, 60000000});
	ASSERT_EQ(connection.Connect("::1", silent.port()), B_OK);
	char buffer[16];

	auto start = std::chrono::steady_clock::now();
	std::thread waker([&] {
		std::this_thread::sleep_for(300ms);
		connection.Wake();
	});
	EXPECT_EQ(connection.ReadUntilWoken(buffer, sizeof buffer), -1);
	auto took = std::chrono::steady_clock::now() - start;
	waker.join();
	EXPECT_STREQ(connection.ErrorText(), "WOKEN");
	EXPECT_GE(took, 250ms);
	EXPECT_LE(took, 2000ms);

	connection.Wake();
	start = std::chrono::steady_clock::now();
	EXPECT_EQ(connection.ReadUntilWoken(buffer, sizeof buffer), -1);
	EXPECT_LE(std::chrono::steady_clock::now() - start, 200ms) << "the earlier wake-up was lost";

	connection.Wake();
	connection.SetLimits({1000000, 300000, 60000000});
	EXPECT_EQ(connection.Read(buffer, sizeof buffer), -1);
	EXPECT_STREQ(connection.ErrorText(), "TIMED OUT");
}

TEST(Connection, AWakeableReadStillGetsTheData)
{
	pelk::test::Watchdog watchdog(60s);
	Listener talker("::1", 0, [](int client, const Listener& listener) {
		std::this_thread::sleep_for(200ms);
		SendAll(client, "hello");
		DrainUntilClosed(client, listener);
	});
	LayerConnection connection;
	connection.SetLimits({1000000, 30000000, 60000000});
	ASSERT_EQ(connection.Connect("::1", talker.port()), B_OK);
	char buffer[16];
	ASSERT_EQ(connection.ReadUntilWoken(buffer, sizeof buffer), 5);
	EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST(Connection, DefaultLimitsAreTheDocumentedOnes)
{
	LayerConnection::Limits limits = LayerConnection::DefaultLimits();
	EXPECT_EQ(limits.connect, 20000000);
	EXPECT_EQ(limits.reply, 60000000);
	EXPECT_EQ(limits.whole, 600000000);
	// The defaults are shared by the whole process, so they are put back below. The check between
	// uses EXPECT, which goes on after a mismatch, so the restoring still happens.
	LayerConnection::SetDefaultLimits(kShort);
	EXPECT_EQ(LayerConnection::DefaultLimits().reply, kShort.reply);
	LayerConnection::SetDefaultLimits(limits);
}

// The socket of this process connected to PORT on ::1.
int
SocketTo(int port)
{
	// Asks every open descriptor for its peer. Files and listening sockets fail in getpeername,
	// and the accepted end has the client's port as its peer, so the client's end is the one that
	// matches. The result is -1 if there is none, and the descriptor still belongs to the
	// connection.
	DIR* fds = opendir("/proc/self/fd");
	int found = -1;
	while (dirent* entry = readdir(fds)) {
		int fd = atoi(entry->d_name);
		sockaddr_in6 peer{};
		socklen_t length = sizeof peer;
		if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0
			&& peer.sin6_family == AF_INET6 && ntohs(peer.sin6_port) == port)
			found = fd;
	}
	closedir(fds);
	return found;
}

TEST(Connection, KeepsTheConnectionAliveWithProbes)
{
	pelk::test::Watchdog watchdog(30s);
	Listener listener("::1", 0, DrainUntilClosed);
	LayerConnection connection;
	ASSERT_EQ(connection.Connect("::1", listener.port()), B_OK);
	int fd = SocketTo(listener.port());
	ASSERT_GE(fd, 0);
	auto option = [fd](int level, int name) {
		int value = -1;
		socklen_t length = sizeof value;
		getsockopt(fd, level, name, &value, &length);
		return value;
	};
	EXPECT_NE(option(SOL_SOCKET, SO_KEEPALIVE), 0);
	// Probing starts after 60 s of silence and repeats every 10 s; with three probes unanswered, a
	// dead peer is noticed after about 60 + 3 * 10 = 90 s.
	EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 60);
	EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 10);
	EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
}

// A name with a dead address first and a live one second, given by an
// /etc/hosts of the test's own, bind-mounted in a mount namespace of a
// child process (the test program again, running only ByNameInner).
TEST(ConnectionByName, TriesTheNextAddressAfterAFailure)
{
	pelk::test::Watchdog watchdog(120s);
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root for unshare -m";
	// readlink writes no terminating NUL, so the buffer is zeroed and its last byte is held back.
	char self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
	pelk::test::TempDir dir("pelk-hosts");
	pelk::test::LoopbackAddress deadAddress(2110), liveAddress(2110);
	FullListener full(deadAddress.str(), 2110);
	Listener live(liveAddress.str(), 2110, Greet);
	struct Case {
		const char* name;
		std::string first;
	};
	// "::1" refuses at once (nothing listens on its port 2110 here, unless
	// another test's server does: then it is live too and the check passes
	// the same way); the full listener answers never.
	const std::vector<Case> cases = {
		{"refused first", "::1"},
		{"no answer first", deadAddress.str()},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		std::string hosts = dir.str() + "/hosts";
		// The temporary stream is destroyed at the end of this statement, so the file is written
		// and closed before the child mounts it. Two lines with the same name give that name two
		// addresses.
		std::ofstream(hosts) << "127.0.0.1 localhost\n"
							 << test.first << " pelk-two.test\n"
							 << liveAddress.str() << " pelk-two.test\n";
		int before = live.accepted();
		// The shell takes the hosts path as $0 and the test program with its filter as "$@", so
		// neither path needs quoting inside the script. The mount is seen only in the child's
		// namespace, while the network is still shared, so the child reaches the listeners of this
		// process.
		pelk::test::CommandResult result = pelk::test::runCommand(
			{"unshare", "-m", "--", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
				hosts, self, "--gtest_filter=ConnectionByName.Inner"});
		EXPECT_EQ(result.status, 0) << result.output;
		// A skipped Inner also exits with status 0, so the exit status alone proves little; one
		// more accepted connection shows that the child really got through.
		EXPECT_EQ(live.accepted(), before + 1);
	}
}

TEST(ConnectionByName, Inner)
{
	std::ifstream hosts("/etc/hosts");
	std::string text((std::istreambuf_iterator<char>(hosts)), {});
	// In an ordinary run of all tests the system's own hosts file lacks this name, and there is
	// nothing to check.
	if (text.find("pelk-two.test") == std::string::npos)
		GTEST_SKIP() << "runs inside TriesTheNextAddressAfterAFailure";
	LayerConnection connection;
	// The 0.5 s for connecting bounds the wait on the address that never answers, leaving most of
	// the 10 s for the live one.
	connection.SetLimits({500000, 2000000, 10000000});
	ASSERT_EQ(connection.Connect("pelk-two.test", 2110), B_OK) << connection.ErrorText();
	BString line;
	ASSERT_EQ(connection.ReadLine(&line, 100), B_OK);
	// The greeting comes from Greet, so the connection must have reached an accepting listener and
	// not the full one.
	EXPECT_STREQ(line.String(), "+OK hello");
}

}  // namespace
