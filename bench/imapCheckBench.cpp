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
	std::vector<double> times = {bench::timedTickToIdle(server.get())};
	if (std::atoi(argv[4]) > 0)
		times.clear();
	for (int run = 0; run < std::atoi(argv[4]); run++)
		times.push_back(bench::timedTickToIdle(server.get()));
	std::fprintf(stderr, "%.2f %d %d\n", bench::median(times), server->newCount,
		server->totalCount);
	return server->totalCount > 0 ? 0 : 1;
}
