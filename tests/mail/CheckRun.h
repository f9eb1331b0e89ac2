// Runs ticks of a mailbox record and collects what its check wrote: the
// status texts (the "||| HOST TEXT" trace lines) and the other trace lines.
#pragma once

#include "TestMailbox.h"

#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace pelk::test {

struct CheckRun {
	std::vector<std::string> lines;     // every trace line, in order
	std::vector<std::string> statuses;  // the status texts, in order
	std::vector<std::string> traces;    // the other lines, in order
};

// The texts of PARTS one after another (a check's statuses, step by step).
inline std::vector<std::string>
Join(std::initializer_list<std::vector<std::string>> parts)
{
	std::vector<std::string> all;
	for (const std::vector<std::string>& part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

inline CheckRun
SplitTrace(const std::string& output, const std::string& host)
{
	CheckRun run;
	std::istringstream stream(output);
	const std::string prefix = "||| " + host + " ";
	for (std::string line; std::getline(stream, line);) {
		run.lines.push_back(line);
		if (line.rfind(prefix, 0) == 0)
			run.statuses.push_back(line.substr(prefix.size()));
		else
			run.traces.push_back(line);
	}
	return run;
}

// One tick (Go) and a wait for its thread to end.
inline void
TickAndWait(pelkMailServer* server)
{
	server->Go();
	thread_id thread = TestMailbox::checkThread(server);
	ASSERT_GE(thread, 0);
	status_t result;
	wait_for_thread(thread, &result);
}

// One tick that runs to its end, with its standard output captured.
inline CheckRun
RunTick(pelkMailServer* server)
{
	server->locker.Lock();
	std::string host = server->hostName.String();
	server->locker.Unlock();
	testing::internal::CaptureStdout();
	TickAndWait(server);
	return SplitTrace(testing::internal::GetCapturedStdout(), host);
}

// One tick of an IMAP mailbox whose server offers IDLE: it runs until the
// check waits in IDLE (or ends), then hangs up and waits for its thread.
// Something changes in the mailbox meanwhile through change, if given, once
// the check waits; the tick then ends when counted() says the record shows
// it (and the check waits again).
inline CheckRun
RunTickToIdleUntil(pelkMailServer* server, const std::function<void()>& change,
	const std::function<bool()>& counted)
{
	server->locker.Lock();
	std::string host = server->hostName.String();
	server->locker.Unlock();
	testing::internal::CaptureStdout();
	server->Go();
	thread_id thread = TestMailbox::checkThread(server);
	std::atomic<bool> ended{false};
	std::thread waiter([&] {
		status_t result;
		wait_for_thread(thread, &result);
		ended = true;
	});
	auto waitFor = [&](const std::function<bool()>& done) {
		while (!ended && !done())
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	};
	waitFor([&] { return server->waitsInIdle(); });
	if (change) {
		change();
		waitFor([&] {
			server->locker.Lock();
			bool shown = counted();
			server->locker.Unlock();
			return shown && server->waitsInIdle();
		});
	}
	server->hangUp();
	waiter.join();
	return SplitTrace(testing::internal::GetCapturedStdout(), host);
}

// As above; the tick ends once the record's total has become total.
inline CheckRun
RunTickToIdle(pelkMailServer* server, const std::function<void()>& deliver = {}, int32 total = -1)
{
	return RunTickToIdleUntil(server, deliver, [&] { return server->totalCount == total; });
}

// The tick counter, read under the record lock (a check may be running).
inline int32
TickCounter(pelkMailServer* server)
{
	server->locker.Lock();
	int32 ticks = server->tickCounter;
	server->locker.Unlock();
	return ticks;
}

inline std::vector<std::string>
Identifiers(pelkMailServer* server)
{
	std::vector<std::string> ids;
	server->locker.Lock();
	for (int32 i = 0; i < server->idList.count(); i++) {
		int32 length;
		const char* bytes = server->idList.itemAt(i, &length);
		ids.emplace_back(bytes, length);
	}
	server->locker.Unlock();
	return ids;
}

inline void
SetIdentifiers(pelkMailServer* server, const std::vector<std::string>& ids)
{
	server->locker.Lock();
	server->idList.clear();
	for (const std::string& id : ids)
		server->idList.append(id.data(), (int32)id.size());
	server->locker.Unlock();
}

// What the record saw at its last check: BEFORE, NEWBEFORE of them new,
// its cells showing that.
inline void
SetLastCheck(pelkMailServer* server, const std::vector<std::string>& before, int32 newBefore)
{
	SetIdentifiers(server, before);
	server->totalCount = before.size();
	server->newCount = newBefore;
	server->updateColumns();
}

inline std::vector<std::string>
Cells(pelkMailServer* server)
{
	std::vector<std::string> cells;
	for (int column = 0; column < 3; column++) {
		const char* text = server->GetColumnContentText(column);
		cells.push_back(text ? text : "<unset>");
	}
	return cells;
}

}  // namespace pelk::test
