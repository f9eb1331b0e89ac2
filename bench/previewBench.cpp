// Times two later checks of one mailbox side by side: one that finds no
// new message, and one that finds ten (the record's list from before
// lacks the mailbox's last ten), with previews on, so it also fetches
// their headers (IMAP: one UID FETCH; POP3: the TOPs, in one write where
// PIPELINING is offered). Each tick is timed from Go() until its check has
// ended or waits in IDLE.
//
//   pelk-preview-bench HOST USER PASSWORD RUNS PROTOCOL SECURITY
//
// PROTOCOL is "pop3" or "imap". Prints the two medians in milliseconds and
// how many previews the last check of ten kept. The trace goes to
// /dev/null.
#include "BenchMailbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The record's identifiers without the last count of them.
identifierList
WithoutLast(pelkMailServer* server, int32 count)
{
	identifierList list;
	server->locker.Lock();
	for (int32 i = 0; i + count < server->idList.count(); i++)
		list.append(server->idList.stringAt(i));
	server->locker.Unlock();
	return list;
}

void
SetIdentifiers(pelkMailServer* server, const identifierList& ids)
{
	server->locker.Lock();
	server->idList.clear();
	for (int32 i = 0; i < ids.count(); i++)
		server->idList.append(ids.stringAt(i));
	server->locker.Unlock();
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 7) {
		std::fprintf(stderr, "usage: %s HOST USER PASSWORD RUNS PROTOCOL SECURITY\n", argv[0]);
		return 2;
	}
	if (!bench::quietTrace())
		return 1;
	pelk::test::TestMailbox mailbox{.user = argv[2],
		.password = argv[3],
		.protocol = std::strcmp(argv[5], "imap") == 0 ? 'IMAP' : 'POP3',
		.security = argv[6],
		.preview = true};
	auto server = mailbox.make(argv[1]);
	bench::timedTickToIdle(server.get());
	identifierList all = WithoutLast(server.get(), 0);
	identifierList before = WithoutLast(server.get(), 10);
	std::vector<double> none, ten;
	for (int run = 0; run < std::atoi(argv[4]); run++) {
		SetIdentifiers(server.get(), all);
		none.push_back(bench::timedTickToIdle(server.get()));
		SetIdentifiers(server.get(), before);
		ten.push_back(bench::timedTickToIdle(server.get()));
	}
	std::fprintf(stderr, "%.2f %.2f %d %d\n", bench::median(none), bench::median(ten),
		server->newCount, (int)server->previews.size());
	return server->previews.size() == 10 ? 0 : 1;
}
