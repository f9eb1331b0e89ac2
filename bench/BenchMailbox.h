// What the mail benchmarks share: the records they check (interval 1, so
// every tick checks), a tick timed to its end, medians, and counting the
// process's threads and descriptors for what a run leaves over.
#pragma once

#include <pelkMailServer.h>

#include <OS.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline std::unique_ptr<pelkMailServer>
mailbox(const std::string& host, const std::string& user, const std::string& password,
	int32 protocol = 'POP3', const std::string& security = "none")
{
	auto server = std::make_unique<pelkMailServer>();
	server->hostName = host.c_str();
	server->userName = user.c_str();
	server->password = password.c_str();
	server->protocol = protocol;
	server->security = security.c_str();
	server->interval = 1;
	return server;
}

// COUNT records of USERS users user0... (password "pw"), round robin.
inline std::vector<std::unique_ptr<pelkMailServer>>
mailboxes(const std::string& host, int users, int count, int32 protocol = 'POP3',
	const std::string& security = "none")
{
	std::vector<std::unique_ptr<pelkMailServer>> servers;
	for (int i = 0; i < count; i++)
		servers.push_back(
			mailbox(host, "user" + std::to_string(i % users), "pw", protocol, security));
	return servers;
}

// The check's thread of the tick just given (Go()).
inline thread_id
checkThread(pelkMailServer* server)
{
	server->locker.Lock();
	thread_id thread = server->checkThread;
	server->locker.Unlock();
	return thread;
}

// One tick until its check has ended, in milliseconds.
inline double
timedTick(pelkMailServer* server)
{
	bigtime_t start = system_time();
	server->Go();
	status_t result;
	wait_for_thread(checkThread(server), &result);
	return (system_time() - start) / 1000.0;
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

// The checks' trace goes to /dev/null: the figures go to standard error.
inline bool
quietTrace()
{
	return std::freopen("/dev/null", "w", stdout) != NULL;
}

}  // namespace bench
