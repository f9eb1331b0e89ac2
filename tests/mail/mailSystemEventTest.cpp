// A mailbox after a resume or the network's return (checkNow), and due
// checks while there is no network.
#include "CheckRun.h"
#include "TestMailbox.h"

#include <Pop3Script.h>
#include <ScriptedServer.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;

std::vector<S::Step>
Exchange()
{
	return pelk::test::Pop3Script::exchange("+OK 2 200", {"a", "b"});
}

const std::vector<std::string> kFullCheck = {"Checking Mail", "Opening Socket",
	"Connecting to Server", "USER", "PASS", "Getting Message Count", "Closing Socket",
	"Waiting..."};

std::unique_ptr<pelkMailServer>
MakeServer(const std::string& host, int32 interval)
{
	return pelk::test::TestMailbox{.interval = interval}.make(host);
}

// checkNow, and a wait for the check thread it starts.
pelk::test::CheckRun
RunCheckNow(pelkMailServer* server)
{
	// Capturing starts before checkNow() and ends after the wait, so the trace of the check thread
	// falls inside it from its first line to its last.
	testing::internal::CaptureStdout();
	server->checkNow();
	// The thread id is copied under the record's lock, and the lock is let go before the wait, so
	// the check is not held up by a test thread that waits for it.
	server->locker.Lock();
	thread_id thread = server->checkThread;
	server->locker.Unlock();
	status_t result;
	wait_for_thread(thread, &result);
	return pelk::test::SplitTrace(testing::internal::GetCapturedStdout(),
		server->hostName.String());
}

TEST(MailSystemEvents, CheckNowChecksAtOnceWhateverTheInterval)
{
	pelk::test::Watchdog watchdog(30s);
	S pop3(Exchange());
	auto server = MakeServer(pop3.address(), 60);
	// With an interval of 60, one tick is far from due and opens no connection. The check that
	// follows therefore comes from checkNow() alone, and it leaves the counter at 0.
	pelk::test::RunTick(server.get());
	EXPECT_EQ(pop3.connections(), 0);

	EXPECT_EQ(RunCheckNow(server.get()).statuses, kFullCheck);
	EXPECT_EQ(pop3.connections(), 1);
	EXPECT_EQ(server->totalCount, 2);
	EXPECT_EQ(server->tickCounter, 0);
}

TEST(MailSystemEvents, WithoutANetworkDueChecksWaitAndFailNothing)
{
	pelk::test::Watchdog watchdog(30s);
	S pop3(Exchange());
	auto server = MakeServer(pop3.address(), 2);
	// The flag is set on the class, not on this record, so it has to be true again before the test
	// ends. The expectations in between are EXPECTs, which do not return early, so that line is
	// reached.
	mailboxChecker::setNetworkAvailable(false);
	for (int tick = 1; tick <= 4; tick++)
		pelk::test::RunTick(server.get());
	// This is the fifth tick at an interval of 2, so a check is overdue. It posts the waiting text
	// alone, opens no connection and does not count as a failed check.
	pelk::test::CheckRun waiting = pelk::test::RunTick(server.get());
	EXPECT_EQ(waiting.statuses, std::vector<std::string>{"Waiting for network"});
	EXPECT_EQ(pop3.connections(), 0);
	EXPECT_FALSE(server->lastCheckFailed());

	// The network's return checks at once.
	mailboxChecker::setNetworkAvailable(true);
	EXPECT_EQ(RunCheckNow(server.get()).statuses, kFullCheck);
	EXPECT_EQ(pop3.connections(), 1);
	EXPECT_FALSE(server->lastCheckFailed());
}

}  // namespace
