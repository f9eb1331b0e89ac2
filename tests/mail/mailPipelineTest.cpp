// Pipelined checks (RFC 2449 PIPELINING) against a scripted TLS server that
// tells the client's writes apart: when the commands go out in one write,
// when one at a time, what a refusal inside a batch shows, and a server
// that stops offering it. (A real Dovecot pipelines in mailTlsTest.cpp.)
#include "CheckRun.h"
#include "TestMailbox.h"

#include <Pop3Script.h>
#include <ScriptedServer.h>
#include <TlsCertificates.h>
#include <TlsTransport.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;
using Script = std::vector<S::Step>;
using Texts = std::vector<std::string>;
using pelk::test::Join;

const std::string kOk = "+OK\r\n";
const std::string kPipelining = "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\nUIDL\r\n.\r\n";
const std::string kNoPipelining = "+OK\r\nTOP\r\nUSER\r\nUIDL\r\n.\r\n";
const std::string kBatch = "user test\r\npass secret\r\nstat\r\nuidl\r\n";
const Texts kOneAtATime = {"user test\r\n", "pass secret\r\n", "stat\r\n", "uidl\r\n"};
const Texts kBefore = {"Checking Mail", "Opening Socket", "Connecting to Server",
	"Securing Connection"};
const Texts kExchange = {"USER", "PASS", "Getting Message Count"};
const Texts kAfter = {"Closing Socket", "Waiting..."};

// Greeting, the CAPA reply, then one reply to each command; the last
// receive() waits for the client to close.
Script
Replies(const std::string& capabilities, const Texts& replies)
{
	return pelk::test::Pop3Script::replies(Join({{"+OK POP3 ready\r\n", capabilities}, replies}));
}

const Texts kThree = {kOk, kOk, "+OK 3 30\r\n", "+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n"};

// A TLS mailbox whose server is the scripted one, its self-signed
// certificate pinned.
class MailPipeline : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		// A client that closes while the server still writes must not end
		// the test program.
		std::signal(SIGPIPE, SIG_IGN);
		fCertificates = new pelk::test::TlsCertificates("127.0.0.1");
		fFingerprint = fCertificates->fingerprint("self");
	}

	static void TearDownTestSuite() { delete fCertificates; }

	void SetUp() override { LayerConnection::SetDefaultLimits({2000000, 2000000, 20000000}); }
	void TearDown() override { LayerConnection::SetDefaultLimits(fLimits); }

	static std::unique_ptr<S> Server(const Script& script)
	{
		return std::make_unique<S>(script,
			std::make_unique<pelk::test::TlsTransport>(fCertificates->pem("self"),
				fCertificates->key("self")));
	}

	static std::unique_ptr<pelkMailServer> Mailbox(const S& server)
	{
		return pelk::test::TestMailbox{.security = "tls", .certificate = fFingerprint}.make(
			server.address() + ":110");
	}

	pelk::test::Watchdog fWatchdog{60s};

private:
	static pelk::test::TlsCertificates* fCertificates;
	static std::string fFingerprint;
	LayerConnection::Limits fLimits = LayerConnection::DefaultLimits();
};

pelk::test::TlsCertificates* MailPipeline::fCertificates = nullptr;
std::string MailPipeline::fFingerprint;

// What the client wrote on a connection after the TLS handshake, one
// string per write.
Texts
Writes(const S& server, size_t connection)
{
	auto reads = server.reads();
	return connection < reads.size() ? reads[connection] : Texts{};
}

TEST_F(MailPipeline, CommandsInOneWriteOnlyWhenOffered)
{
	struct Case {
		const char* name;
		std::string capabilities;
		Texts firstWrites;
		Texts laterWrites;
	};
	const std::vector<Case> cases = {
		{"offered", kPipelining, {"CAPA\r\n", kBatch}, {"CAPA\r\n" + kBatch}},
		{"not offered", kNoPipelining, Join({{"CAPA\r\n"}, kOneAtATime}),
			Join({{"CAPA\r\n"}, kOneAtATime})},
		{"CAPA refused", "-ERR what?\r\n", Join({{"CAPA\r\n"}, kOneAtATime}),
			Join({{"CAPA\r\n"}, kOneAtATime})},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		auto server = Server(Replies(test.capabilities, kThree));
		auto record = Mailbox(*server);
		for (int check = 0; check < 2; check++) {
			SCOPED_TRACE(check == 0 ? "first check" : "later check");
			pelk::test::CheckRun run = pelk::test::RunTick(record.get());
			EXPECT_EQ(run.statuses, Join({kBefore, kExchange, kAfter}));
			EXPECT_EQ(record->totalCount, 3);
			EXPECT_EQ(record->newCount, check == 0 ? 3 : 0);
			EXPECT_EQ(pelk::test::Identifiers(record.get()), (Texts{"a", "b", "c"}));
			EXPECT_EQ(Writes(*server, check), check == 0 ? test.firstWrites : test.laterWrites);
		}
	}
}

// A refusal inside a batch shows what it shows one command at a time, and
// the record stays as it was.
TEST_F(MailPipeline, RefusalInABatchAsOneAtATime)
{
	const std::string err = "-ERR no\r\n";
	struct Case {
		const char* name;
		Texts replies;
		Texts statuses;
	};
	const std::vector<Case> cases = {
		{"USER refused", {"-ERR no such user\r\n", err, err, err},
			{"USER", "**ERROR -ERR no such user**"}},
		{"PASS refused", {kOk, "-ERR [AUTH] Authentication failed.\r\n", err, err},
			{"USER", "PASS", "**ERROR -ERR [AUTH] Authentication failed.**"}},
		{"PASS refused, the password repeated",
			{kOk, "-ERR secret is not the password of test (secret)\r\n", err, err},
			{"USER", "PASS", "**ERROR -ERR *** is not the password of test (***)**"}},
		{"STAT refused", {kOk, kOk, "-ERR Unknown command.\r\n", err},
			{"USER", "PASS", "**ERROR -ERR Unknown command.**"}},
		{"UIDL refused", {kOk, kOk, "+OK 4 40\r\n", "-ERR no UIDL here\r\n"},
			Join({kExchange, {"**ERROR -ERR no UIDL here**"}})},
		{"refused with a listing after it", {kOk, "-ERR locked\r\n", err, kThree[3]},
			{"USER", "PASS", "**ERROR -ERR locked**"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		for (const std::string& capabilities : {kPipelining, kNoPipelining}) {
			auto server = Server(Replies(capabilities, test.replies));
			auto record = Mailbox(*server);
			pelk::test::SetIdentifiers(record.get(), {"x", "y"});
			record->totalCount = 2;
			record->newCount = 1;
			pelk::test::CheckRun run = pelk::test::RunTick(record.get());
			EXPECT_EQ(run.statuses, Join({kBefore, test.statuses, kAfter}));
			EXPECT_EQ(record->newCount, 1);
			EXPECT_EQ(record->totalCount, 2);
			EXPECT_EQ(pelk::test::Identifiers(record.get()), (Texts{"x", "y"}));
			if (capabilities == kPipelining) {
				EXPECT_EQ(Writes(*server, 0), (Texts{"CAPA\r\n", kBatch}));
			}
		}
	}
}

// STAT 0: the UIDL reply, whatever it is, is read and ignored; the result
// is the one-at-a-time check's.
TEST_F(MailPipeline, CountZeroInABatch)
{
	for (const std::string& uidl : {std::string("+OK\r\n.\r\n"), std::string("-ERR empty\r\n"),
			 std::string("+OK\r\n1 stale\r\n.\r\n")}) {
		SCOPED_TRACE(uidl);
		auto server = Server(Replies(kPipelining, {kOk, kOk, "+OK 0 0\r\n", uidl}));
		auto record = Mailbox(*server);
		pelk::test::SetIdentifiers(record.get(), {"a", "b"});
		record->totalCount = 2;
		record->newCount = 1;
		pelk::test::CheckRun run = pelk::test::RunTick(record.get());
		EXPECT_EQ(run.statuses, Join({kBefore, kExchange, kAfter}));
		EXPECT_EQ(record->newCount, 0);
		EXPECT_EQ(record->totalCount, 0);
		EXPECT_EQ(pelk::test::Identifiers(record.get()), Texts{});
		EXPECT_EQ(pelk::test::Cells(record.get()), (Texts{record->hostName.String(), "0", "0"}));
		EXPECT_EQ(Writes(*server, 0), (Texts{"CAPA\r\n", kBatch}));
	}
}

TEST_F(MailPipeline, ServerThatStopsOfferingIt)
{
	auto server = Server(Replies(kPipelining, kThree));
	auto record = Mailbox(*server);
	pelk::test::RunTick(record.get());
	server->setScript(Replies(kNoPipelining, kThree));
	pelk::test::CheckRun later = pelk::test::RunTick(record.get());
	pelk::test::CheckRun after = pelk::test::RunTick(record.get());
	EXPECT_EQ(Writes(*server, 0), (Texts{"CAPA\r\n", kBatch}));
	// The batch with CAPA was sent already; its reply decides the next check.
	EXPECT_EQ(Writes(*server, 1), (Texts{"CAPA\r\n" + kBatch}));
	EXPECT_EQ(Writes(*server, 2), Join({{"CAPA\r\n"}, kOneAtATime}));
	for (const pelk::test::CheckRun& run : {later, after})
		EXPECT_EQ(run.statuses, Join({kBefore, kExchange, kAfter}));
	EXPECT_EQ(record->totalCount, 3);
	EXPECT_EQ(record->newCount, 0);
}

// A "None" mailbox sends no CAPA and one command at a time, even to a
// server that offers PIPELINING.
TEST_F(MailPipeline, NoneNeverPipelines)
{
	S server({S::reply("+OK ready"), S::receive(), S::send(kOk), S::receive(), S::send(kOk),
		S::receive(), S::send("+OK 1 10\r\n"), S::receive(), S::send("+OK\r\n1 a\r\n.\r\n"),
		S::receive()});
	auto record = Mailbox(server);
	record->hostName = server.address().c_str();
	record->security = "none";
	for (int check = 0; check < 2; check++) {
		pelk::test::RunTick(record.get());
		EXPECT_EQ(Writes(server, check), kOneAtATime);
		EXPECT_EQ(record->totalCount, 1);
	}
}

}  // namespace
