// Ticks and intervals, a tick during a slow check, many records checked at
// once, and a record removed while its check runs.
#include "CheckRun.h"
#include "TestMailbox.h"

#include <Pop3Script.h>
#include <ScriptedServer.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;

// The "4 400" announces four messages and the list names four identifiers, so a first check finds
// 4 new and 4 in total. Tests that connect several times to one server expect this same exchange
// on each connection.
std::vector<S::Step>
Exchange()
{
	return pelk::test::Pop3Script::exchange("+OK 4 400", {"a", "b", "c", "d"});
}

// The server answers the greeting and then says nothing until it goes.
std::vector<S::Step>
Stalling()
{
	return {S::reply("+OK ready"), S::receive(), S::stall()};
}

// The order matters where one check is compared with it; ManyRecordsCheckAtOnce uses its length of
// 8 alone.
const std::vector<std::string> kFullCheck = {"Checking Mail", "Opening Socket",
	"Connecting to Server", "USER", "PASS", "Getting Message Count", "Closing Socket",
	"Waiting..."};

std::unique_ptr<pelkMailServer>
MakeServer(const std::string& host, int32 interval)
{
	return pelk::test::TestMailbox{.interval = interval}.make(host);
}

// A tick that makes no check due: only "checkMail()" and one more tick.
void
ExpectCountedOnly(pelkMailServer* server, int32 ticks)
{
	pelk::test::CheckRun run = pelk::test::RunTick(server);
	EXPECT_EQ(run.lines, std::vector<std::string>{"checkMail()"});
	EXPECT_EQ(server->tickCounter, ticks);
}

// A tick that makes the check due. The counter is back at 0 afterwards, so the next interval is
// counted from this check.
void
ExpectCheck(pelkMailServer* server)
{
	pelk::test::CheckRun run = pelk::test::RunTick(server);
	EXPECT_EQ(run.statuses, kFullCheck);
	EXPECT_EQ(server->tickCounter, 0);
}

// Polls until the server has seen the connections, which shows that a check is really under way
// before the test goes on.
void
WaitForConnections(const S& server, int count)
{
	while (server.connections() < count)
		snooze(2000);
}

// In each round ticks 1 to 4 just count and the fifth checks, so the connections go from 0 to 1 in
// round one and from 1 to 2 in round two. The second round shows that the counter started again.
TEST(MailTicks, IntervalFiveChecksAtEveryFifthTick)
{
	pelk::test::Watchdog watchdog(30s);
	S pop3(Exchange());
	auto server = MakeServer(pop3.address(), 5);
	for (int round = 1; round <= 2; round++) {
		SCOPED_TRACE(round);
		for (int32 tick = 1; tick <= 4; tick++)
			ExpectCountedOnly(server.get(), tick);
		EXPECT_EQ(pop3.connections(), round - 1);
		ExpectCheck(server.get());
		EXPECT_EQ(pop3.connections(), round);
	}
	EXPECT_EQ(server->totalCount, 4);
}

TEST(MailTicks, LoweredIntervalChecksAtTheNextTick)
{
	pelk::test::Watchdog watchdog(30s);
	S pop3(Exchange());
	auto server = MakeServer(pop3.address(), 30);
	for (int32 tick = 1; tick <= 12; tick++)
		ExpectCountedOnly(server.get(), tick);
	// The 12 ticks already counted are kept when the interval drops from 30 to 5. The next tick
	// makes 13, which is past 5 without being equal to it, and must still start the check.
	server->locker.Lock();
	server->interval = 5;
	server->locker.Unlock();
	ExpectCheck(server.get());
	EXPECT_EQ(pop3.connections(), 1);
}

TEST(MailTicks, TickDuringASlowCheckStartsNoSecondCheck)
{
	pelk::test::Watchdog watchdog(30s);
	auto pop3 = std::make_unique<S>(Stalling());
	// Copied because the trace is split by this address after the server object is gone.
	std::string host = pop3->address();
	auto server = MakeServer(host, 2);
	ExpectCountedOnly(server.get(), 1);

	testing::internal::CaptureStdout();
	// The second tick at an interval of 2 starts the check. It is sent directly, as the test has
	// to carry on while the server stalls.
	server->Go();
	server->locker.Lock();
	// Kept now, so that the wait further down is for this very check.
	thread_id slow = server->checkThread;
	server->locker.Unlock();
	WaitForConnections(*pop3, 1);
	// Ticks go on counting while the check runs, to 3 and then 4, though both are past the
	// interval of 2. The connection count stays at 1, and the counter returns to 0 when the slow
	// check ends.
	for (int32 tick = 3; tick <= 4; tick++) {
		pelk::test::TickAndWait(server.get());
		EXPECT_EQ(pelk::test::TickCounter(server.get()), tick);
	}
	EXPECT_EQ(pop3->connections(), 1);
	pop3.reset();  // the connection ends: the slow check fails and ends
	status_t result;
	wait_for_thread(slow, &result);
	pelk::test::CheckRun run = pelk::test::SplitTrace(testing::internal::GetCapturedStdout(), host);
	EXPECT_EQ(run.statuses,
		(std::vector<std::string>{"Checking Mail", "Opening Socket", "Connecting to Server", "USER",
			"**ERROR CONNECTION CLOSED BY SERVER**", "Closing Socket", "Waiting..."}));
	EXPECT_EQ(server->tickCounter, 0);

	// Counting starts again from 0: the second tick after the check is due.
	S again(Exchange());
	// The same record is pointed at a server that answers, with its fields changed under its lock.
	server->locker.Lock();
	server->hostName = again.address().c_str();
	server->security = "none";
	server->locker.Unlock();
	ExpectCountedOnly(server.get(), 1);
	ExpectCheck(server.get());
}

// Eight servers with four records each give 32 checks that may overlap, all writing to one
// captured output.
TEST(MailTicks, ManyRecordsCheckAtOnce)
{
	pelk::test::Watchdog watchdog(60s);
	const int kServers = 8, kPerServer = 4;
	std::vector<std::unique_ptr<S>> pop3;
	std::vector<std::unique_ptr<pelkMailServer>> servers;
	for (int i = 0; i < kServers; i++) {
		pop3.push_back(std::make_unique<S>(Exchange()));
		for (int j = 0; j < kPerServer; j++)
			servers.push_back(MakeServer(pop3.back()->address(), 1));
	}
	testing::internal::CaptureStdout();
	for (auto& server : servers)
		server->Go();
	// Waits for the number of running threads to reach 0 instead of collecting 32 thread ids; the
	// output is complete after that.
	while (count_running_threads() > 0)
		snooze(2000);
	std::string output = testing::internal::GetCapturedStdout();

	for (int i = 0; i < kServers; i++) {
		SCOPED_TRACE(pop3[i]->address());
		EXPECT_EQ(pop3[i]->connections(), kPerServer);
		// The four records of one host share its address, so their lines may be interleaved and
		// have no fixed order. The test compares the number of texts: 8 for each check, 32 for
		// each host.
		pelk::test::CheckRun run = pelk::test::SplitTrace(output, pop3[i]->address());
		// Each host's records post the texts of a full check each.
		EXPECT_EQ(run.statuses.size(), kFullCheck.size() * kPerServer);
	}
	for (auto& server : servers) {
		EXPECT_EQ(server->newCount, 4);
		EXPECT_EQ(server->totalCount, 4);
		EXPECT_EQ(pelk::test::Cells(server.get())[2], "4");
	}
}

// A record that tells when it is destroyed.
class WatchedServer : public pelkMailServer {
public:
	explicit WatchedServer(std::atomic<bool>* gone) : fGone(gone) {}
	~WatchedServer() override { *fGone = true; }

private:
	// Points to a flag of the test, which must outlive the record. It is atomic because the last
	// reference may be dropped on the check's thread while the test polls the flag.
	std::atomic<bool>* fGone;
};

// The test gives up its reference while the check is stalled, and the record must survive until
// that check is over. After Release() the test watches the flag and no longer touches the pointer.
TEST(MailRemoval, RecordRemovedDuringItsCheckGoesAfterTheCheck)
{
	pelk::test::Watchdog watchdog(30s);
	auto pop3 = std::make_unique<S>(Stalling());
	std::atomic<bool> gone{false};
	WatchedServer* server = new WatchedServer(&gone);
	server->hostName = pop3->address().c_str();
	server->security = "none";
	server->interval = 1;
	testing::internal::CaptureStdout();
	server->Go();
	WaitForConnections(*pop3, 1);

	server->Release();  // the list lets go: Remove
	EXPECT_FALSE(gone) << "destroyed while its check runs";
	pop3.reset();
	while (!gone)
		snooze(2000);
	// The flag is set within the destructor, when the thread that ran it may not have ended yet,
	// so the capture is closed after the threads are gone.
	while (count_running_threads() > 0)
		snooze(2000);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("Waiting..."), std::string::npos) << "the check ran to its end";
}

// A new record starts with one reference: Retain() makes two, the first Release() leaves one and
// the second destroys it. No check runs here, so destruction happens inside Release() and the flag
// can be tested at once.
TEST(MailRemoval, RecordHeldByAnEditorGoesWhenTheEditorLetsGo)
{
	std::atomic<bool> gone{false};
	WatchedServer* server = new WatchedServer(&gone);
	server->Retain();   // the editor
	server->Release();  // the list
	EXPECT_FALSE(gone);
	server->Release();  // the editor closes
	EXPECT_TRUE(gone);

	gone = false;
	server = new WatchedServer(&gone);
	server->Release();
	EXPECT_TRUE(gone) << "a record nothing uses goes at once";
}

}  // namespace
