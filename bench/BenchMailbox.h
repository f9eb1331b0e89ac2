// What the mail benchmarks share beside the tests' TestMailbox (the records
// they check): many records at once, a tick timed to its end, medians, and
// counting the process's threads and descriptors for what a run leaves
// over.
#pragma once

#include <TestMailbox.h>
#include <pelkMailServer.h>

#include <OS.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// COUNT records of USERS users user0... (password "pw"), round robin.
inline std::vector<std::unique_ptr<pelkMailServer>>
mailboxes(const std::string& host, int users, int count, int32 protocol = 'POP3',
	const std::string& security = "none")
{
	std::vector<std::unique_ptr<pelkMailServer>> servers;
	pelk::test::TestMailbox mailbox{.password = "pw", .protocol = protocol, .security = security};
	for (int i = 0; i < count; i++) {
		mailbox.user = "user" + std::to_string(i % users);
		servers.push_back(mailbox.make(host));
	}
	return servers;
}

// One tick until its check has ended, in milliseconds.
inline double
timedTick(pelkMailServer* server)
{
	bigtime_t start = system_time();
	server->Go();
	status_t result;
	wait_for_thread(pelk::test::TestMailbox::checkThread(server), &result);
	return (system_time() - start) / 1000.0;
}

// The first check that counts new mail starts what the process then keeps
// for good (the notification service's connection and its threads). One
// such check of a mailbox of USER (its IDLE ended) before the threads and
// descriptors are counted keeps them out of what a run leaves over.
inline void
startLastingServices(const std::string& host, const std::string& user, int32 protocol = 'POP3')
{
	pelk::test::TestMailbox mailbox{.user = user, .password = "pw", .protocol = protocol};
	auto server = mailbox.make(host);
	server->Go();
	while (count_running_threads() > 0 && !server->waitsInIdle())
		snooze(1000);
	server->hangUp();
	while (count_running_threads() > 0)
		snooze(1000);
}

// One tick of an IMAP mailbox until it waits in IDLE (or its check has
// ended), in milliseconds; then its wait is ended. The server's end of the
// session before has a moment to go first (the imaplib side waits as long).
inline double
timedTickToIdle(pelkMailServer* server)
{
	snooze(50000);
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

template <typename Number>
double
median(std::vector<Number> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : (double)values[values.size() / 2];
}

// The entries of a folder of /proc/self (threads, descriptors).
inline int
countEntries(const char* folder)
{
	int count = 0;
	DIR* dir = opendir(folder);
	while (dirent* entry = readdir(dir))
		count += entry->d_name[0] != '.';
	closedir(dir);
	return count;
}

// The process's private memory in KiB: every page it alone has written
// (Private_Dirty of /proc/self/smaps_rollup).
inline long
privateKiB()
{
	long kib = 0;
	if (FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r")) {
		char line[256];
		while (std::fgets(line, sizeof(line), rollup) != NULL)
			std::sscanf(line, "Private_Dirty: %ld kB", &kib);
		std::fclose(rollup);
	}
	return kib;
}

// The checks' trace goes to /dev/null: the figures go to standard error.
inline bool
quietTrace()
{
	return std::freopen("/dev/null", "w", stdout) != NULL;
}

}  // namespace bench
