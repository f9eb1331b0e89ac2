// Delivery through IDLE, and many mailboxes waiting in IDLE.
//
//   pelk-idle-bench latency HOST MAILDIR ROUNDS
//     A record of user "test" (password "secret") waits in IDLE; each
//     round renames one message into MAILDIR/new and times, from the
//     rename, the "* N EXISTS" line that Dovecot sends a second client of
//     ours waiting in IDLE beside it (Dovecot's own delay) and the new
//     count of the record, set just before its cells (end to end). Pelk's
//     share is the difference. Prints the medians in milliseconds.
//
//   pelk-idle-bench many HOST USERS COUNT
//     COUNT records (users user0..., password "pw", round robin) check
//     and wait in IDLE at once: the time until all wait, the threads,
//     descriptors and memory they hold, and what is left after hangUp.
//
//   pelk-idle-bench asleep HOST SECONDS
//     5 POP3 and 5 IMAP records (users user0...4, password "pw") are
//     checked once; while the IMAP ones wait in IDLE and nothing arrives,
//     the voluntary context switches of every thread but the benchmark's
//     own over SECONDS, as wake-ups a minute (there is no pulse here);
//     then how long hangUp takes to end every wait.
#include "BenchMailbox.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

long
ResidentKilobytes()
{
	std::ifstream status("/proc/self/status");
	for (std::string line; std::getline(status, line);)
		if (line.rfind("VmRSS:", 0) == 0)
			return std::atol(line.c_str() + 6);
	return 0;
}

// A plain IDLE client: Dovecot's own timing, without Pelk.
class IdleClient {
public:
	IdleClient(const char* host)
	{
		sockaddr_in peer{};
		peer.sin_family = AF_INET;
		peer.sin_port = htons(143);
		inet_pton(AF_INET, host, &peer.sin_addr);
		fSocket = socket(AF_INET, SOCK_STREAM, 0);
		if (connect(fSocket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
			std::perror("connect");
			std::exit(1);
		}
		Until("* OK");
		Send("a1 LOGIN test secret\r\n");
		Until("a1 ");
		Send("a2 EXAMINE INBOX\r\n");
		Until("a2 ");
		Send("a3 IDLE\r\n");
		Until("+ ");
	}

	~IdleClient() { close(fSocket); }

	// The time the next EXISTS line arrived.
	bigtime_t nextExists() { return Until("EXISTS"); }

private:
	void Send(const char* text) { (void)!write(fSocket, text, strlen(text)); }

	// Reads lines until one holds text; the time it was complete.
	bigtime_t Until(const char* text)
	{
		for (;;) {
			size_t end;
			while ((end = fBuffer.find('\n')) != std::string::npos) {
				std::string line = fBuffer.substr(0, end);
				fBuffer.erase(0, end + 1);
				if (line.find(text) != std::string::npos)
					return fArrived;
			}
			char chunk[4096];
			ssize_t n = recv(fSocket, chunk, sizeof chunk, 0);
			if (n <= 0) {
				std::fprintf(stderr, "the IDLE client's connection ended\n");
				std::exit(1);
			}
			fArrived = system_time();
			fBuffer.append(chunk, n);
		}
	}

	int fSocket;
	std::string fBuffer;
	bigtime_t fArrived = 0;
};

// The total the row is about to show: the check sets it just before the
// cells, which belong to the window's thread.
int32
Total(pelkMailServer* server)
{
	server->locker.Lock();
	int32 total = server->totalCount;
	server->locker.Unlock();
	return total;
}

int
Latency(const char* host, const std::string& maildir, int rounds)
{
	// Checked once at the start, then only through IDLE.
	auto server = pelk::test::TestMailbox{.protocol = 'IMAP'}.make(host);
	server->interval = 1000;
	server->tickCounter = 999;
	server->Go();
	while (!server->waitsInIdle())
		snooze(1000);
	IdleClient dovecot(host);

	std::vector<double> server_ms, pelk_ms, share_ms;
	for (int round = 0; round < rounds; round++) {
		std::string name =
			std::to_string(1800000000 + round) + ".bench" + std::to_string(getpid()) + ",S=20";
		std::string temporary = maildir + "/tmp/" + name;
		{
			std::ofstream file(temporary);
			file << "Subject: bench\n\nround " << round << "\n";
		}
		chown(temporary.c_str(), 65534, 65534);
		int32 before = Total(server.get());
		bigtime_t renamed = system_time();
		rename(temporary.c_str(), (maildir + "/new/" + name).c_str());
		bigtime_t told = dovecot.nextExists();
		while (Total(server.get()) == before)
			snooze(100);
		bigtime_t shown = system_time();
		server_ms.push_back((told - renamed) / 1000.0);
		pelk_ms.push_back((shown - renamed) / 1000.0);
		share_ms.push_back((shown - told) / 1000.0);
		snooze(200000);
	}
	std::fprintf(stderr, "%.1f %.1f %.1f\n", bench::median(server_ms), bench::median(pelk_ms),
		bench::median(share_ms));
	server->hangUp();
	while (count_running_threads() > 0)
		snooze(1000);
	return 0;
}

int
Many(const char* host, int users, int count)
{
	bench::startLastingServices(host, "user0", 'IMAP');
	int descriptors = bench::countEntries("/proc/self/fd");
	int threads = bench::countEntries("/proc/self/task");
	long memory = ResidentKilobytes();
	auto servers = bench::mailboxes(host, users, count, 'IMAP');
	bigtime_t start = system_time();
	for (auto& server : servers)
		server->Go();
	int waiting = 0;
	while (count_running_threads() > 0) {
		waiting = 0;
		for (auto& server : servers)
			waiting += server->waitsInIdle();
		if (waiting == count)
			break;
		snooze(1000);
	}
	double elapsed = (system_time() - start) / 1000.0;
	int threadsHeld = bench::countEntries("/proc/self/task") - threads;
	int descriptorsHeld = bench::countEntries("/proc/self/fd") - descriptors;
	long memoryHeld = ResidentKilobytes() - memory;

	bigtime_t hangUp = system_time();
	for (auto& server : servers)
		server->hangUp();
	while (count_running_threads() > 0)
		snooze(1000);
	double ended = (system_time() - hangUp) / 1000.0;
	// The threads' last steps, and the records with their connections'
	// wake-up descriptors.
	for (int i = 0; i < 2000 && bench::countEntries("/proc/self/task") > threads; i++)
		snooze(1000);
	servers.clear();
	int threadsLeft = bench::countEntries("/proc/self/task") - threads;
	int descriptorsLeft = bench::countEntries("/proc/self/fd") - descriptors;
	std::fprintf(stderr,
		"mailboxes %d, waiting in IDLE %d after %.0f ms: threads %d, descriptors %d, memory %.1f "
		"MB "
		"(%.1f KB each); after hangUp: all ended in %.0f ms, threads left %d, descriptors left "
		"%d\n",
		count, waiting, elapsed, threadsHeld, descriptorsHeld, memoryHeld / 1024.0,
		(double)memoryHeld / count, ended, threadsLeft, descriptorsLeft);
	return waiting == count && threadsLeft == 0 && descriptorsLeft == 0 ? 0 : 1;
}

// The voluntary context switches of every thread of the process but the
// calling one.
long
WakeUpsOfOtherThreads()
{
	long total = 0;
	std::string self = std::to_string(gettid());
	DIR* tasks = opendir("/proc/self/task");
	while (dirent* task = readdir(tasks)) {
		if (task->d_name[0] == '.' || self == task->d_name)
			continue;
		std::ifstream status(std::string("/proc/self/task/") + task->d_name + "/status");
		for (std::string line; std::getline(status, line);) {
			if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
				total += std::atol(line.c_str() + line.find(':') + 1);
		}
	}
	closedir(tasks);
	return total;
}

int
Asleep(const char* host, int seconds)
{
	auto servers = bench::mailboxes(host, 5, 5, 'POP3');
	for (auto& imap : bench::mailboxes(host, 5, 5, 'IMAP'))
		servers.push_back(std::move(imap));
	for (auto& server : servers)
		server->Go();
	for (auto& server : servers) {
		bool imap = server->protocol == 'IMAP';
		while (imap ? !server->waitsInIdle() : count_running_threads() > 5)
			snooze(1000);
	}
	snooze(500000);
	long before = WakeUpsOfOtherThreads();
	snooze(seconds * 1000000LL);
	double perMinute = (WakeUpsOfOtherThreads() - before) * 60.0 / seconds;

	bigtime_t hangUp = system_time();
	for (auto& server : servers)
		server->hangUp();
	while (count_running_threads() > 0)
		snooze(1000);
	std::fprintf(stderr, "%.1f %.1f\n", perMinute, (system_time() - hangUp) / 1000.0);
	return 0;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc == 4 && strcmp(argv[1], "asleep") == 0)
		return bench::quietTrace() ? Asleep(argv[2], std::atoi(argv[3])) : 1;
	if (argc != 5 || (strcmp(argv[1], "latency") != 0 && strcmp(argv[1], "many") != 0)) {
		std::fprintf(stderr,
			"usage: %s latency HOST MAILDIR ROUNDS | many HOST USERS COUNT | asleep HOST "
			"SECONDS\n",
			argv[0]);
		return 2;
	}
	if (!bench::quietTrace())
		return 1;
	if (strcmp(argv[1], "latency") == 0)
		return Latency(argv[2], argv[3], std::atoi(argv[4]));
	return Many(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
}
