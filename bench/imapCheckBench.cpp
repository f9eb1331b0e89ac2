// Times Pelk's IMAP check of one mailbox: one tick of a record with
// interval 1, from Go() until the check waits in IDLE (connect, greeting,
// LOGIN, EXAMINE INBOX, UID SEARCH ALL, the comparison with the previous
// list, the cells), which is where the check is done; then the record
// hangs up, untimed. The first check fills the record's list; the timed
// ones compare against it, as every check after the first does.
//
//   pelk-imap-bench HOST USER PASSWORD RUNS
//
// Prints the median in milliseconds (RUNS 0: the time of the first check)
// and the counts of the last check. The check's trace goes to /dev/null.
#include "BenchMailbox.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The server's end of the session before has a moment to go first (the
// imaplib side waits as long).
const bigtime_t kPause = 50000;

double
TimedTick(pelkMailServer* server)
{
	snooze(kPause);
	bigtime_t start = system_time();
	server->Go();
	thread_id thread = pelk::test::TestMailbox::checkThread(server);
	while (!server->waitsInIdle() && count_running_threads() > 0)
		snooze(50);
	double elapsed = (system_time() - start) / 1000.0;
	server->hangUp();
	status_t result;
	wait_for_thread(thread, &result);
	return elapsed;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 5) {
		std::fprintf(stderr, "usage: %s HOST USER PASSWORD RUNS\n", argv[0]);
		return 2;
	}
	if (!bench::quietTrace())
		return 1;
	pelk::test::TestMailbox mailbox{.user = argv[2], .password = argv[3], .protocol = 'IMAP'};
	auto server = mailbox.make(argv[1]);
	std::vector<double> times = {TimedTick(server.get())};
	if (std::atoi(argv[4]) > 0)
		times.clear();
	for (int run = 0; run < std::atoi(argv[4]); run++)
		times.push_back(TimedTick(server.get()));
	std::fprintf(stderr, "%.2f %d %d\n", bench::median(times), server->newCount,
		server->totalCount);
	return server->totalCount > 0 ? 0 : 1;
}
