// Pipelined checks (RFC 2449 PIPELINING) against a scripted TLS server that
// tells the client's writes apart: when the commands go out in batches (the
// login, then the counting after PASS's reply), when one at a time, what a
// refusal inside a batch shows, a server that stops offering it, an
// STLS reply split between CR and LF, and the TOPs of new messages. (A real Dovecot pipelines in
// mailTlsTest.cpp.)
#include "CheckRun.h"
#include "TestMailbox.h"

#include <Pop3Script.h>
#include <ScriptedServer.h>
#include <TlsCertificates.h>
#include <TlsTransport.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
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
const std::string kLogin = "user test\r\npass secret\r\n";
const std::string kCounting = "stat\r\nuidl\r\n";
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

	static const pelk::test::TlsCertificates& Certificates() { return *fCertificates; }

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

TEST_F(MailPipeline, CommandsInBatchesOnlyWhenOffered)
{
	struct Case {
		const char* name;
		std::string capabilities;
		Texts firstWrites;
		Texts laterWrites;
	};
	const std::vector<Case> cases = {
		{"offered", kPipelining, {"CAPA\r\n", kLogin, kCounting}, {"CAPA\r\n" + kLogin, kCounting}},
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

// Who wrote the new messages and what about: TOP n 0 for each, newest
// first, in one write where PIPELINING is offered; a refused TOP gives no
// preview and the check still counts.
TEST_F(MailPipeline, TopsInOneWriteWhereOffered)
{
	auto top = [](const std::string& from, const std::string& subject) {
		return "+OK\r\nFrom: " + from + "\r\nSubject: " + subject + "\r\n..dotted\r\n\r\n.\r\n";
	};
	const std::string refused = "-ERR no TOP here\r\n";
	const Texts tops = {"top 3 0\r\n", "top 2 0\r\n", "top 1 0\r\n"};
	std::string allTops;
	for (const std::string& command : tops)
		allTops += command;
	struct Case {
		const char* name;
		std::string capabilities;
		Texts topReplies;
		Texts writes;
		Texts previews;
	};
	const std::vector<Case> cases = {
		{"offered", kPipelining,
			{top("C <c@x>", "third"), top("B <b@x>", "second"), top("a@x", "first")},
			{"CAPA\r\n", kLogin, kCounting, allTops}, {"C — third", "B — second", "a@x — first"}},
		{"offered, one refused", kPipelining,
			{top("C <c@x>", "third"), refused, top("a@x", "first")},
			{"CAPA\r\n", kLogin, kCounting, allTops}, {"C — third", "a@x — first"}},
		{"not offered", kNoPipelining,
			{top("C <c@x>", "third"), top("B <b@x>", "second"), top("a@x", "first")},
			Join({{"CAPA\r\n"}, kOneAtATime, tops}), {"C — third", "B — second", "a@x — first"}},
		{"all refused", kNoPipelining, {refused, refused, refused},
			Join({{"CAPA\r\n"}, kOneAtATime, tops}), {}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		auto server = Server(Replies(test.capabilities, Join({kThree, test.topReplies})));
		auto record = Mailbox(*server);
		record->preview = true;
		pelk::test::CheckRun run = pelk::test::RunTick(record.get());
		EXPECT_EQ(run.statuses, Join({kBefore, kExchange, kAfter}));
		EXPECT_EQ(record->totalCount, 3);
		EXPECT_EQ(record->newCount, 3);
		EXPECT_EQ(Writes(*server, 0), test.writes);
		Texts lines;
		for (const headerSummary& preview : record->previews)
			lines.push_back(preview.line());
		EXPECT_EQ(lines, test.previews);
	}
}

// A refusal inside a batch shows what it shows one command at a time, and
// the record stays as it was.
TEST_F(MailPipeline, RefusalInABatchAsOneAtATime)
{
	const std::string err = "-ERR no\r\n";
	const Texts loginOnly = {"CAPA\r\n", kLogin};
	const Texts both = {"CAPA\r\n", kLogin, kCounting};
	struct Case {
		const char* name;
		Texts replies;
		Texts statuses;
		Texts pipelinedWrites;  // to a server that offers PIPELINING
	};
	const std::vector<Case> cases = {
		{"USER refused", {"-ERR no such user\r\n", err, err, err},
			{"USER", "**ERROR -ERR no such user**"}, loginOnly},
		{"PASS refused", {kOk, "-ERR [AUTH] Authentication failed.\r\n", err, err},
			{"USER", "PASS", "**ERROR -ERR [AUTH] Authentication failed.**"}, loginOnly},
		{"PASS refused, the password repeated",
			{kOk, "-ERR secret is not the password of test (secret)\r\n", err, err},
			{"USER", "PASS", "**ERROR -ERR *** is not the password of test (***)**"}, loginOnly},
		{"STAT refused", {kOk, kOk, "-ERR Unknown command.\r\n", err},
			{"USER", "PASS", "**ERROR -ERR Unknown command.**"}, both},
		{"STAT refused with a listing after it", {kOk, kOk, "-ERR busy\r\n", kThree[3]},
			{"USER", "PASS", "**ERROR -ERR busy**"}, both},
		{"UIDL refused", {kOk, kOk, "+OK 4 40\r\n", "-ERR no UIDL here\r\n"},
			Join({kExchange, {"**ERROR -ERR no UIDL here**"}}), both},
		{"refused with a listing after it", {kOk, "-ERR locked\r\n", err, kThree[3]},
			{"USER", "PASS", "**ERROR -ERR locked**"}, loginOnly},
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
				EXPECT_EQ(Writes(*server, 0), test.pipelinedWrites);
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
		EXPECT_EQ(Writes(*server, 0), (Texts{"CAPA\r\n", kLogin, kCounting}));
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
	EXPECT_EQ(Writes(*server, 0), (Texts{"CAPA\r\n", kLogin, kCounting}));
	// The login with CAPA was sent already; its reply decides the next check.
	EXPECT_EQ(Writes(*server, 1), (Texts{"CAPA\r\n" + kLogin, kCounting}));
	EXPECT_EQ(Writes(*server, 2), Join({{"CAPA\r\n"}, kOneAtATime}));
	for (const pelk::test::CheckRun& run : {later, after})
		EXPECT_EQ(run.statuses, Join({kBefore, kExchange, kAfter}));
	EXPECT_EQ(record->totalCount, 3);
	EXPECT_EQ(record->newCount, 0);
}

// Plain TCP until the reply to STLS has gone out, then TLS. The reply's LF
// is a step of its own (send("\n")), written a while after the rest of the
// line, so the client reads the line split between its CR and LF.
class StlsTransport : public pelk::test::TlsTransport {
public:
	using TlsTransport::TlsTransport;

	bool begin(int client) override
	{
		fClient = client;
		fSecured = false;
		return true;
	}

	ssize_t read(char* buffer, size_t size) override
	{
		return fSecured ? TlsTransport::read(buffer, size) : recv(fClient, buffer, size, 0);
	}

	ssize_t write(const char* bytes, size_t size) override
	{
		if (fSecured)
			return TlsTransport::write(bytes, size);
		bool lineEnd = size == 1 && bytes[0] == '\n';
		if (lineEnd)
			std::this_thread::sleep_for(100ms);
		ssize_t sent = ::send(fClient, bytes, size, MSG_NOSIGNAL);
		if (!lineEnd || sent != 1)
			return sent;
		fSecured = TlsTransport::begin(fClient);
		errno = fSecured ? errno : EPROTO;
		return fSecured ? sent : -1;
	}

	bool buffered() override { return fSecured && TlsTransport::buffered(); }

private:
	bool fSecured = false;
};

// RFC 2595 section 4: TLS begins after the whole reply line. The LF that
// comes late is read before the handshake and never handed to it; the
// pipelined check goes on over TLS, the first and a later time.
TEST_F(MailPipeline, StlsReplySplitBetweenCrAndLf)
{
	Script script = {S::reply("+OK POP3 ready"), S::receive(), S::send("+OK\r\nSTLS\r\n.\r\n"),
		S::receive(), S::send("+OK Begin TLS\r"), S::send("\n"), S::receive(),
		S::send(kPipelining)};
	for (const std::string& reply : kThree) {
		script.push_back(S::receive());
		script.push_back(S::send(reply));
	}
	script.push_back(S::receive());
	S server(script,
		std::make_unique<StlsTransport>(Certificates().pem("self"), Certificates().key("self")));
	auto record = Mailbox(server);
	record->security = "starttls";
	for (int check = 0; check < 2; check++) {
		SCOPED_TRACE(check == 0 ? "first check" : "later check");
		pelk::test::CheckRun run = pelk::test::RunTick(record.get());
		EXPECT_EQ(run.statuses, Join({kBefore, kExchange, kAfter}));
		EXPECT_EQ(record->totalCount, 3);
		EXPECT_EQ(record->newCount, check == 0 ? 3 : 0);
	}
	const Texts commands = {"CAPA", "STLS", "CAPA", "user test", "pass secret", "stat", "uidl"};
	EXPECT_EQ(server.received(), Join({commands, commands}));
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
