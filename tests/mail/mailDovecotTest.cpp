// The POP3 check against a real Dovecot: counts and identifiers as the
// server gives them, new mail between checks, a wrong password, many
// mailboxes checked at once, who wrote new mail and what about for a table
// of headers, and a server on another port over IPv4 and IPv6.
#include "CheckRun.h"
#include "HeaderCases.h"
#include "TestMailbox.h"

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <TcpListener.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The statuses of a check that runs through. An empty mailbox gives the same list, since the
// listing has no status of its own.
const std::vector<std::string> kFullCheck = {"Checking Mail", "Opening Socket",
	"Connecting to Server", "USER", "PASS", "Getting Message Count", "Closing Socket",
	"Waiting..."};

class MailDovecot : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT();
		fDovecot.start();
	}

	std::unique_ptr<pelkMailServer> MakeServer(const std::string& user = "test",
		const std::string& password = "secret")
	{
		return pelk::test::TestMailbox{.user = user, .password = password}.make(fDovecot.address());
	}

	// The identifiers are compared with what the server lists at this moment, so call this after
	// the check and before the mailbox changes again. The password is for that query and must be
	// the right one, even if the record holds a wrong one.
	void ExpectCounts(pelkMailServer* server, int32 newCount, int32 totalCount,
		const std::string& user = "test", const std::string& password = "secret")
	{
		EXPECT_EQ(server->newCount, newCount);
		EXPECT_EQ(server->totalCount, totalCount);
		EXPECT_EQ(pelk::test::Identifiers(server), fDovecot.uidl(user, password));
		EXPECT_EQ(pelk::test::Cells(server),
			(std::vector<std::string>{fDovecot.address(), std::to_string(newCount),
				std::to_string(totalCount)}));
	}

	pelk::test::DovecotServer fDovecot;
};

TEST_F(MailDovecot, CountsNewMailBetweenChecks)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 4);
	auto server = MakeServer();

	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_EQ(run.statuses, kFullCheck);
	ExpectCounts(server.get(), 4, 4);

	// Nothing has changed in between, so the new count falls to 0 while the total stays at 4.
	run = pelk::test::RunTick(server.get());
	EXPECT_EQ(run.statuses, kFullCheck);
	ExpectCounts(server.get(), 0, 4);

	// One gone and two added: the total is 4 - 1 + 2 = 5, but 2 are new, not 1.
	fDovecot.deleteMessage("test", 1);
	fDovecot.addMessages("test", 2);
	run = pelk::test::RunTick(server.get());
	EXPECT_EQ(run.statuses, kFullCheck);
	ExpectCounts(server.get(), 2, 5);
}

TEST_F(MailDovecot, EmptyMailboxCountsZero)
{
	pelk::test::Watchdog watchdog(30s);
	fDovecot.addUser("empty", "nothing");
	auto server = MakeServer("empty", "nothing");
	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_EQ(run.statuses, kFullCheck);
	ExpectCounts(server.get(), 0, 0, "empty", "nothing");
}

TEST_F(MailDovecot, WrongPasswordIsAnErrorAndKeepsTheCounts)
{
	pelk::test::Watchdog watchdog(30s);
	fDovecot.addMessages("test", 3);
	auto server = MakeServer();
	pelk::test::RunTick(server.get());
	ExpectCounts(server.get(), 3, 3);

	server->password = "wrong";
	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_EQ(run.statuses,
		(std::vector<std::string>{"Checking Mail", "Opening Socket", "Connecting to Server", "USER",
			"PASS", "**ERROR -ERR [AUTH] Authentication failed.**", "Closing Socket",
			"Waiting..."}));
	// The new count stays 3. A check that succeeded would have set it to 0, as these messages were
	// already seen.
	ExpectCounts(server.get(), 3, 3);
}

TEST_F(MailDovecot, ManyMailboxesAtOnce)
{
	pelk::test::Watchdog watchdog(60s);
	const int kUsers = 20;
	std::vector<std::unique_ptr<pelkMailServer>> servers;
	for (int i = 0; i < kUsers; i++) {
		std::string user = "user" + std::to_string(i);
		fDovecot.addUser(user, "pw");
		// One to four messages in turn, so neighbouring mailboxes differ, and counts that went to
		// the wrong record would show.
		fDovecot.addMessages(user, i % 4 + 1);
		servers.push_back(MakeServer(user, "pw"));
	}
	// Standard output belongs to the whole process, so one capture spans all the checks.
	testing::internal::CaptureStdout();
	for (auto& server : servers)
		server->Go();
	// The output and the records may be read only after every check has ended.
	while (count_running_threads() > 0)
		snooze(5000);
	pelk::test::CheckRun run =
		pelk::test::SplitTrace(testing::internal::GetCapturedStdout(), fDovecot.address());
	// The lines of the checks mix and all carry the same address, so only their number is
	// compared: 8 statuses for each of 20 users, 160 in all.
	EXPECT_EQ(run.statuses.size(), kFullCheck.size() * kUsers);
	for (int i = 0; i < kUsers; i++) {
		SCOPED_TRACE(i);
		ExpectCounts(servers[i].get(), i % 4 + 1, i % 4 + 1, "user" + std::to_string(i), "pw");
	}
}

// A port that nothing uses on [::1] right now.
int
FreeIPv6Port()
{
	return pelk::test::TcpListener("::1", 0).port();
}

// The flag letters after ":2," of each message (none while it is in new/),
// by its name without them.
std::map<std::string, std::string>
FlagLetters(const std::vector<std::string>& files)
{
	std::map<std::string, std::string> flags;
	for (const std::string& file : files) {
		std::string name = file.substr(file.find('/') + 1);
		size_t info = name.find(":2,");
		flags[name.substr(0, info)] = info == std::string::npos ? "" : name.substr(info + 3);
	}
	return flags;
}

// Who wrote and what about, over TLS (Dovecot offers PIPELINING: the TOPs go
// in one write), for the table of headers; newest first. TOP sets no flag:
// the letters after ":2," stay as they were (any POP3 login moves the files
// from new/ to cur/, which is no flag).
TEST_F(MailDovecot, PreviewsOfEveryHeaderOfTheTable)
{
	pelk::test::Watchdog watchdog(60s);
	pelk::test::DovecotTls tls(fDovecot);
	auto server = MakeServer();
	server->security = "tls";
	server->preview = true;
	for (const std::vector<pelk::test::HeaderCase>& batch : pelk::test::HeaderBatches()) {
		pelk::test::DeliverHeaders(fDovecot, batch);
		auto before = FlagLetters(fDovecot.maildirFiles("test"));
		pelk::test::RunTick(server.get());
		EXPECT_EQ(server->newCount, (int32)batch.size());
		EXPECT_EQ(pelk::test::PreviewLines(*server), pelk::test::NewestFirst(batch));
		EXPECT_EQ(FlagLetters(fDovecot.maildirFiles("test")), before);
	}
}

// One server on another port than 110, over IPv4 and IPv6: every way of
// writing its address reaches it, and the row shows the text as typed.
TEST(MailDovecotAddress, AnyPortAndBothFamilies)
{
	PELK_REQUIRE_DOVECOT();
	pelk::test::Watchdog watchdog(60s);
	pelk::test::DovecotServer dovecot;
	dovecot.listenOnIPv6Too();
	int port = FreeIPv6Port();
	dovecot.start(port);
	dovecot.addMessages("test", 2);
	const std::string p = std::to_string(port);
	// The brackets keep the colons of an IPv6 address apart from the one before the port. They are
	// accepted around an IPv4 address as well.
	for (const std::string& host :
		{dovecot.address() + ":" + p, "[::1]:" + p, "[" + dovecot.address() + "]:" + p}) {
		SCOPED_TRACE(host);
		// A fresh record for each spelling: one used again would know both messages and count 0
		// new.
		pelkMailServer server;
		server.hostName = host.c_str();
		server.security = "none";
		server.userName = "test";
		server.password = "secret";
		server.interval = 1;
		pelk::test::CheckRun run = pelk::test::RunTick(&server);
		EXPECT_EQ(run.statuses, kFullCheck);
		EXPECT_EQ(server.newCount, 2);
		EXPECT_EQ(server.totalCount, 2);
		EXPECT_EQ(pelk::test::Identifiers(&server), dovecot.uidl());
		EXPECT_EQ(pelk::test::Cells(&server), (std::vector<std::string>{host, "2", "2"}));
	}
}

}  // namespace
