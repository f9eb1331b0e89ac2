// Times Pelk's POP3 check of one mailbox: one tick of a record with
// interval 1, from Go() until its thread has ended (connect, USER, PASS,
// STAT, UIDL, the comparison with the previous list, the cells). The first
// check fills the record's list; the timed ones compare against it, as
// every check after the first does.
//
//   pelk-pop3-bench HOST USER PASSWORD RUNS [SECURITY]
//
// SECURITY is the mailbox's: "none" (the default), "tls" or "starttls".
//
// Prints the median in milliseconds (RUNS 0: the time of the first check)
// and the counts of the last check. The check's trace goes to /dev/null.
#include <pelkMailServer.h>

#include <OS.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double
TimedTick(pelkMailServer* server)
{
	bigtime_t start = system_time();
	server->Go();
	server->locker.Lock();
	thread_id thread = server->checkThread;
	server->locker.Unlock();
	status_t result;
	wait_for_thread(thread, &result);
	return (system_time() - start) / 1000.0;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 5 && argc != 6) {
		std::fprintf(stderr, "usage: %s HOST USER PASSWORD RUNS [SECURITY]\n", argv[0]);
		return 2;
	}
	if (std::freopen("/dev/null", "w", stdout) == NULL)
		return 1;
	pelkMailServer server;
	server.hostName = argv[1];
	server.userName = argv[2];
	server.password = argv[3];
	server.interval = 1;
	server.security = argc == 6 ? argv[5] : "none";
	std::vector<double> times = {TimedTick(&server)};
	if (std::atoi(argv[4]) > 0)
		times.clear();
	for (int run = 0; run < std::atoi(argv[4]); run++)
		times.push_back(TimedTick(&server));
	std::sort(times.begin(), times.end());
	std::fprintf(stderr, "%.2f %d %d\n", times[times.size() / 2], server.newCount,
		server.totalCount);
	return server.totalCount > 0 ? 0 : 1;
}
