// One pulse over many mailboxes: COUNT records (on USERS users user0...,
// password "pw", round robin) all get their tick at once, as the main
// view's pulse gives it. Reports the time until every check has ended, the
// peak memory, the private memory the checked records keep (Private_Dirty,
// once every check has ended, against the process before the records),
// and whether any thread or descriptor is left over.
//
//   pelk-pulse-bench HOST USERS COUNT [SECURITY]
//
// SECURITY is the mailboxes': "none" (the default), "tls" or "starttls".
#include "BenchMailbox.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

int
main(int argc, char** argv)
{
	if (argc != 4 && argc != 5) {
		std::fprintf(stderr, "usage: %s HOST USERS COUNT [SECURITY]\n", argv[0]);
		return 2;
	}
	if (!bench::quietTrace())
		return 1;
	int count = std::atoi(argv[3]);
	bench::startLastingServices(argv[1], "user0");
	long privateBefore = bench::privateKiB();
	auto servers =
		bench::mailboxes(argv[1], std::atoi(argv[2]), count, 'POP3', argc == 5 ? argv[4] : "none");
	int descriptors = bench::countEntries("/proc/self/fd");
	int threads = bench::countEntries("/proc/self/task");

	bigtime_t start = system_time();
	for (auto& server : servers)
		server->Go();
	while (count_running_threads() > 0)
		snooze(1000);
	double elapsed = (system_time() - start) / 1000.0;

	int checked = 0;
	for (auto& server : servers)
		checked += server->totalCount > 0;
	long privateAfter = bench::privateKiB();
	rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	int threadsLeft = bench::countEntries("/proc/self/task") - threads;
	int descriptorsLeft = bench::countEntries("/proc/self/fd") - descriptors;
	std::fprintf(stderr,
		"mailboxes %d, checked with a count %d, all done after %.0f ms, peak memory %.1f MB, "
		"kept after the checks %.1f MB (%.1f KB a mailbox, goal 32), threads left %d, "
		"descriptors left %d\n",
		count, checked, elapsed, usage.ru_maxrss / 1024.0, (privateAfter - privateBefore) / 1024.0,
		(privateAfter - privateBefore) / (double)count, threadsLeft, descriptorsLeft);
	return checked == count && threadsLeft == 0 && descriptorsLeft == 0 ? 0 : 1;
}
