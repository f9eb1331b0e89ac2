// From delivery into a folder other than the INBOX to the row, with and
// without NOTIFY. A record of user "test" watches INBOX and Work on a
// Dovecot of its own (the tests' DovecotServer: must run as root); each
// round delivers one message into Work (doveadm save) and times it until
// the record's total has it. With NOTIFY the connection waiting in IDLE
// hears of it; without, the message waits for the next due check, here a
// tick every TICK milliseconds (in Pelk a tick is a minute, and a check is
// due every interval). Prints the medians and the largest in milliseconds
// on standard error (the checks' trace goes to /dev/null).
//
//   pelk-folders-bench [ROUNDS] [TICK]       (default 20, 1000)
#include "BenchMailbox.h"

#include <DovecotServer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

int32
Total(pelkMailServer* server)
{
	server->locker.Lock();
	int32 total = server->totalCount;
	server->locker.Unlock();
	return total;
}

// The delivery times of ROUNDS messages into Work, in milliseconds.
std::vector<double>
DeliveryTimes(pelk::test::DovecotServer& dovecot, int rounds, bigtime_t tick)
{
	auto server = pelk::test::TestMailbox{.protocol = 'IMAP'}.make(dovecot.address());
	server->folders = {"INBOX", "Work"};
	server->Go();
	while (!server->waitsInIdle())
		snooze(1000);
	std::atomic<bool> ticking{true};
	// The pulse's ticks: a check due at each (one runs in IDLE at once).
	std::thread ticks([&] {
		for (bigtime_t next = system_time() + tick; ticking; next += tick) {
			while (ticking && system_time() < next)
				snooze(1000);
			if (ticking && server->waitsInIdle())
				server->Go();
		}
	});
	std::vector<double> times;
	for (int round = 0; round < rounds; round++) {
		int32 before = Total(server.get());
		bigtime_t start = system_time();
		dovecot.addMessages("test", 1, "Work");
		while (Total(server.get()) == before)
			snooze(200);
		times.push_back((system_time() - start) / 1000.0);
		// The next round starts from a new random point of the tick.
		snooze(std::rand() % tick);
	}
	ticking = false;
	ticks.join();
	server->hangUp();
	while (count_running_threads() > 0)
		snooze(1000);
	return times;
}

void
Print(const char* name, std::vector<double> times)
{
	std::fprintf(stderr, "| %-16s | %10.1f | %10.1f |\n", name, bench::median(times),
		*std::max_element(times.begin(), times.end()));
}

}  // namespace

int
main(int argc, char** argv)
{
	int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
	bigtime_t tick = (argc > 2 ? std::atoi(argv[2]) : 1000) * 1000LL;
	if (!bench::quietTrace())
		return 1;
	pelk::test::DovecotServer dovecot;
	dovecot.start();
	dovecot.addMessages("test", 1, "Work");
	std::vector<double> notify = DeliveryTimes(dovecot, rounds, tick);
	dovecot.withoutNotify();
	dovecot.stop();
	dovecot.start(dovecot.address());
	std::vector<double> without = DeliveryTimes(dovecot, rounds, tick);
	std::fprintf(stderr, "delivery into Work to the row, %d rounds, a tick every %lld ms\n", rounds,
		(long long)(tick / 1000));
	std::fprintf(stderr, "| %-16s | %10s | %10s |\n", "server", "median ms", "largest ms");
	std::fprintf(stderr, "|------------------|------------|------------|\n");
	Print("NOTIFY", notify);
	Print("without NOTIFY", without);
	return 0;
}
