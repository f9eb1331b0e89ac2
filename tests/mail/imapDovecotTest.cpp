// The IMAP check against a real Dovecot (IMAP on port 143 of its own
// address): counts and identifiers as the server gives them, new mail and
// deletions between checks, a wrong password, EXAMINE leaving every
// message as it was, and a message delivered while the mailbox waits in
// IDLE counted and played without a pulse, and who wrote new mail and what
// about for a table of headers.
#include "CheckRun.h"
#include "HeaderCases.h"
#include "TestMailbox.h"

#include <AlsaSink.h>
#include <DovecotServer.h>
#include <DovecotTls.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

namespace {

pelk::test::AlsaSink&
Sink()
{
	static pelk::test::AlsaSink sink;
	return sink;
}

// Dovecot offers IDLE: a check ends waiting in IDLE, until it is hung up.
const Texts kIdleCheck = {"Checking Mail", "Opening Socket", "Connecting to Server", "LOGIN",
	"Getting Message Count", "Waiting...", "Closing Socket", "Waiting..."};

class ImapDovecot : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT_IMAP();
		Sink().clear();
		fDovecot.start();
	}

	std::unique_ptr<pelkMailServer> MakeServer(const std::string& password = "secret")
	{
		return pelk::test::TestMailbox{.password = password, .protocol = 'IMAP'}.make(
			fDovecot.address());
	}

	void ExpectCounts(pelkMailServer* server, int32 newCount, int32 totalCount)
	{
		EXPECT_EQ(server->newCount, newCount);
		EXPECT_EQ(server->totalCount, totalCount);
		EXPECT_EQ(pelk::test::Identifiers(server), fDovecot.imapIds());
		EXPECT_EQ(pelk::test::Cells(server),
			(Texts{fDovecot.address(), std::to_string(newCount), std::to_string(totalCount)}));
	}

	pelk::test::DovecotServer fDovecot;
};

TEST_F(ImapDovecot, CountsNewMailAndDeletionsBetweenChecks)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 4);
	auto server = MakeServer();

	EXPECT_EQ(pelk::test::RunTickToIdle(server.get()).statuses, kIdleCheck);
	ExpectCounts(server.get(), 4, 4);
	EXPECT_EQ(pelk::test::Identifiers(server.get()).size(), 4u);

	EXPECT_EQ(pelk::test::RunTickToIdle(server.get()).statuses, kIdleCheck);
	ExpectCounts(server.get(), 0, 4);

	fDovecot.deleteMessage("test", 1);
	fDovecot.addMessages("test", 2);
	EXPECT_EQ(pelk::test::RunTickToIdle(server.get()).statuses, kIdleCheck);
	ExpectCounts(server.get(), 2, 5);
}

TEST_F(ImapDovecot, WrongPasswordIsAnErrorAndKeepsTheCounts)
{
	pelk::test::Watchdog watchdog(30s);
	fDovecot.addMessages("test", 3);
	auto server = MakeServer();
	pelk::test::RunTickToIdle(server.get());
	ExpectCounts(server.get(), 3, 3);

	server->password = "wrong";
	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_EQ(run.statuses,
		(Texts{"Checking Mail", "Opening Socket", "Connecting to Server", "LOGIN",
			"**ERROR [AUTHENTICATIONFAILED] Authentication failed.**", "Closing Socket",
			"Waiting..."}));
	ExpectCounts(server.get(), 3, 3);
	for (const std::string& line : run.lines)
		EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
}

// A check never sets \Seen nor moves a message: the maildir's file names,
// which hold the flags, stay as they were.
TEST_F(ImapDovecot, ExamineLeavesEveryMessageAsItWas)
{
	pelk::test::Watchdog watchdog(30s);
	fDovecot.addMessages("test", 3);
	Texts before = fDovecot.maildirFiles("test");
	ASSERT_EQ(before.size(), 3u);
	auto server = MakeServer();
	pelk::test::RunTickToIdle(server.get());
	pelk::test::RunTickToIdle(server.get());
	ExpectCounts(server.get(), 0, 3);
	EXPECT_EQ(fDovecot.maildirFiles("test"), before);
}

// Delivered while the mailbox waits in IDLE: the row shows it and the
// alert plays, with no tick in between.
TEST_F(ImapDovecot, MailDeliveredDuringIdleShowsWithoutAPulse)
{
	pelk::test::Watchdog watchdog(60s);
	std::string sound = Sink().makeSound("new-mail.wav", 22050, 1, 0.1);
	fDovecot.addMessages("test", 2);
	auto server = MakeServer();
	server->soundPath = sound.c_str();
	server->interval = 1000;  // no tick is due: only IDLE can tell
	server->tickCounter = 999;

	pelk::test::CheckRun run = pelk::test::RunTickToIdle(
		server.get(), [&] { fDovecot.addMessages("test", 1); }, 3);
	EXPECT_EQ(run.statuses,
		(Texts{"Checking Mail", "Opening Socket", "Connecting to Server", "LOGIN",
			"Getting Message Count", "Waiting...", "Getting Message Count", "Waiting...",
			"Closing Socket", "Waiting..."}));
	ExpectCounts(server.get(), 1, 3);
	while (count_running_threads() > 0)
		snooze(5000);
	// Once for the first check's two, once for the one delivered.
	EXPECT_EQ(Sink().captures().size(), 2u);
}

// Against a Dovecot set up as servers are today (ssl = required): TLS on
// 993 and STARTTLS on 143 check; "None" from another address than the
// server's (Dovecot trusts its own) meets LOGINDISABLED and sends no LOGIN.
TEST_F(ImapDovecot, SecureConnectionsAndNoLoginInTheClear)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 2);
	pelk::test::DovecotTls tls(fDovecot);
	struct Case {
		const char* security;
		Texts statuses;
	};
	const Case cases[] = {
		{"tls",
			{"Checking Mail", "Opening Socket", "Connecting to Server", "Securing Connection",
				"LOGIN", "Getting Message Count", "Waiting...", "Closing Socket", "Waiting..."}},
		{"starttls",
			{"Checking Mail", "Opening Socket", "Connecting to Server", "Securing Connection",
				"LOGIN", "Getting Message Count", "Waiting...", "Closing Socket", "Waiting..."}},
		{"none",
			{"Checking Mail", "Opening Socket", "Connecting to Server",
				"**ERROR LOGIN DISABLED BY SERVER**", "Closing Socket", "Waiting..."}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.security);
		auto server = MakeServer();
		server->security = c.security;
		pelk::test::CheckRun run = std::string(c.security) == "none"
			? pelk::test::RunTick(server.get())
			: pelk::test::RunTickToIdle(server.get());
		EXPECT_EQ(run.statuses, c.statuses);
		EXPECT_EQ(server->totalCount, std::string(c.security) == "none" ? 0 : 2);
	}
}

// Who wrote and what about, over TLS, for a table of headers as mail
// programs write them; the newest first, at most ten per check. No flag
// of any message changes (BODY.PEEK): the maildir names stay as they were.
TEST_F(ImapDovecot, PreviewsOfEveryHeaderOfTheTable)
{
	pelk::test::Watchdog watchdog(60s);
	pelk::test::DovecotTls tls(fDovecot);
	auto server = MakeServer();
	server->security = "tls";
	server->preview = true;
	for (const std::vector<pelk::test::HeaderCase>& batch : pelk::test::HeaderBatches()) {
		pelk::test::DeliverHeaders(fDovecot, batch);
		Texts before = fDovecot.maildirFiles("test");
		pelk::test::RunTickToIdle(server.get());
		EXPECT_EQ(server->newCount, (int32)batch.size());
		EXPECT_EQ(pelk::test::PreviewLines(*server), pelk::test::NewestFirst(batch));
		EXPECT_EQ(fDovecot.maildirFiles("test"), before);
	}
	// The last result names the newest message.
	std::string result = server->lastResult().String();
	EXPECT_EQ(result.substr(result.find(':', 11)), ": 7 new of 15 — a@example.org: <b>&");
}

}  // namespace

namespace {

// After a resume or the network's return (checkNow) the connection waiting
// in IDLE is given up for a new one, which logs in and counts again.
TEST_F(ImapDovecot, CheckNowReplacesTheConnectionWaitingInIdle)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 2);
	auto server = MakeServer();
	server->interval = 1000;  // no tick is due: only checkNow checks
	server->tickCounter = 999;

	testing::internal::CaptureStdout();
	server->Go();
	thread_id thread = pelk::test::TestMailbox::checkThread(server.get());
	while (!server->waitsInIdle())
		snooze(5000);
	server->checkNow();
	// The new connection waits in IDLE in its turn.
	while (server->waitsInIdle())
		snooze(1000);
	while (!server->waitsInIdle())
		snooze(5000);
	server->hangUp();
	status_t result;
	wait_for_thread(thread, &result);
	pelk::test::CheckRun run =
		pelk::test::SplitTrace(testing::internal::GetCapturedStdout(), fDovecot.address());
	EXPECT_EQ(run.statuses,
		(Texts{"Checking Mail", "Opening Socket", "Connecting to Server", "LOGIN",
			"Getting Message Count", "Waiting...", "Closing Socket", "Opening Socket",
			"Connecting to Server", "LOGIN", "Getting Message Count", "Waiting...",
			"Closing Socket", "Waiting..."}));
	// The second check finds what the first one did: nothing new.
	ExpectCounts(server.get(), 0, 2);
}

}  // namespace
