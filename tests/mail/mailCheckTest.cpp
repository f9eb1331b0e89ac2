// The POP3 check against a scripted server: commands sent, status texts and
// trace lines, counts, identifiers and cells, and the socket closed once.
#include "CheckRun.h"
#include "TestMailbox.h"
#include "CloseCounter.h"

#include <LoopbackAddress.h>
#include <Pop3Script.h>
#include <ScriptedServer.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;
using Script = std::vector<S::Step>;

// The .invalid domain is reserved and has no hosts, so the lookup fails without depending on any
// real name.
const char* kUnknownHost = "no-such-host.invalid";

// A UIDL reply, a greeting and a reply to each command, a whole check.
constexpr auto Uidl = &pelk::test::Pop3Script::uidl;
constexpr auto Replies = &pelk::test::Pop3Script::replies;
constexpr auto Exchange = &pelk::test::Pop3Script::exchange;

// The replies, then the server reads the next command and ends the
// connection without a reply.
Script
ThenClose(const std::vector<std::string>& replies)
{
	Script script = Replies(replies);
	// The script from Replies ends with a step that reads, so a close added after it comes once
	// one more command has arrived. With three replies (greeting, USER, PASS) the server still
	// receives "stat" and then hangs up instead of answering.
	script.push_back(S::close());
	return script;
}

// The replies, the last one cut short by the end of the connection.
Script
CutShort(const std::vector<std::string>& replies)
{
	Script script = Replies(replies);
	// Overwrites the final read, so the connection ends right after the last reply. With the read
	// left in place, the server would wait for a command while the client waits for the rest of
	// the listing, and the check would time out instead of seeing the close.
	script.back() = S::close();
	return script;
}

// Commands as the server records them, without line ends. This list includes "stat", which also
// goes out when the mailbox turns out to be empty; only "uidl" is left out then.
const std::vector<std::string> kLogin = {"user test", "pass secret", "stat"};
const std::vector<std::string> kAll = {"user test", "pass secret", "stat", "uidl"};
// "Getting Message Count" appears only once STAT has been accepted: the row with a rejected STAT
// goes from "PASS" straight to the error text.
const std::vector<std::string> kExchange = {"USER", "PASS", "Getting Message Count"};
const std::vector<std::string> kAbcd = {"a", "b", "c", "d"};

// The first list is taken by value, so extending it leaves shared constants such as kExchange
// unchanged.
std::vector<std::string>
Plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// Counts from 1 like POP3 message numbers: 12 gives "uid-1" to "uid-12", which takes a listing
// across the step from one digit to two.
std::vector<std::string>
Numbered(const std::string& prefix, int count)
{
	std::vector<std::string> ids;
	for (int i = 1; i <= count; i++)
		ids.push_back(prefix + std::to_string(i));
	return ids;
}

// Where the mailbox points. For Refusing and Unknown the scripted server is started all the same,
// and must see no connection.
enum class Host { Scripted, Refusing, Unknown };

// One row: the record before the check, what the server does, and what must be seen afterwards.
// Rows are filled by position, so a new field in the middle shifts every row. Fields with defaults
// come last; a row that sets security must also spell out host and inPieces.
struct CheckCase {
	const char* name;
	std::vector<std::string> before;  // identifiers of the check before
	// Failing rows use 1 here, which differs both from 0 and from the 4 identifiers in kAbcd, so a
	// count that was reset or recomputed by mistake shows up.
	int32 newBefore;
	Script script;
	std::vector<std::string> commands;
	// Status texts between "Connecting to Server" and "Closing Socket".
	std::vector<std::string> statuses;
	// False when there is no earlier list, when STAT says 0, and when the check fails before the
	// whole listing has been read.
	bool compares;  // the identifier lists are compared ("++ Old List's ...")
	int32 newCount;
	// Taken from the identifiers actually listed, not from STAT: "+OK 9 90" followed by two lines
	// gives 2.
	int32 totalCount;
	std::vector<std::string> ids;
	Host host = Host::Scripted;
	// Switched off for the replies of several megabytes.
	bool inPieces = true;  // also run with the replies in random pieces
	const char* security = "none";
};

const std::string kOk = "+OK\r\n";
const std::vector<std::string> kLogin3 = {kOk, kOk, kOk, "+OK 3 30\r\n"};

// A listing of count lines "N id-N", without its closing "." line.
std::string
Listing(int count, const std::string& id)
{
	// The two limits are reached separately. 1000001 lines with an empty id take at most 17 bytes
	// each, about 17 MB, so only the line limit is passed. 140000 lines with 500 bytes of id come
	// to more than 70,420,000 bytes, above 64 MB (67,108,864), with far fewer than 1,000,000
	// lines.
	std::string reply = "+OK\r\n";
	reply.reserve(count * (id.size() + 12));
	for (int i = 1; i <= count; i++)
		reply += std::to_string(i) + " " + id + std::to_string(i) + "\r\n";
	return reply;
}

std::string
Repeated(const std::string& line, int count)
{
	// Used for CAPA listings, with the same split: 1000001 lines of "X" are about 3 MB, while
	// 140000 lines of 502 bytes are 70,280,000 bytes.
	std::string lines;
	lines.reserve(line.size() * count);
	for (int i = 0; i < count; i++)
		lines += line;
	return lines;
}

// The replies, then silence until the check gives up.
Script
ThenSilence(const std::vector<std::string>& replies)
{
	Script script = Replies(replies);
	// The stall takes the place of the final read: the connection stays open with nothing more
	// sent, so only the client's own time limit can end the check.
	script.back() = S::stall();
	return script;
}
// This line and kLongId are both longer than the 511 bytes kept of a line. If the remainder were
// taken for a line of its own, the next command would get the wrong reply or "short" would not be
// the second identifier.
const std::string kLongGreeting = "+OK " + std::string(700, 'g') + "\r\n";
const std::string kLongId = std::string(600, 'L');

// Both table tests walk these rows in the same order, and the position of a row decides its seed
// in the run with split replies.
const std::vector<CheckCase>&
Cases()
{
	// A failed check must leave the record alone, so its row repeats the earlier state: 1 new, 4
	// in total, kAbcd. In a good check, new means not in the earlier list: a, b, c, d followed by
	// b, c, d, e, f gives 2 new of 5. Of the lines "1 x", "nospace", "2 ", "y 3" and "4 z" only
	// the first and last have both a number and an identifier, so x and z remain although STAT
	// said 5.
	static const std::vector<CheckCase> cases = {
		{"first check counts all as new", {}, 0, Exchange("+OK 4 400", kAbcd), kAll, kExchange,
			false, 4, 4, kAbcd},
		{"same messages again: none new", kAbcd, 4, Exchange("+OK 4 400", kAbcd), kAll, kExchange,
			true, 0, 4, kAbcd},
		{"two added, one deleted", kAbcd, 0, Exchange("+OK 5 500", {"b", "c", "d", "e", "f"}), kAll,
			kExchange, true, 2, 5, {"b", "c", "d", "e", "f"}},
		{"count 0 sends no UIDL and empties the list", {"a", "b"}, 1,
			Replies({kOk, kOk, kOk, "+OK 0 0\r\n"}), kLogin, kExchange, false, 0, 0, {}},
		{"one- and two-digit message numbers", {}, 0, Exchange("+OK 12 1200", Numbered("uid-", 12)),
			kAll, kExchange, false, 12, 12, Numbered("uid-", 12)},
		{"a UIDL line that is not \"number identifier\" holds none", {}, 0,
			Replies({kOk, kOk, kOk, "+OK 5 50\r\n",
				"+OK\r\n1 x\r\nnospace\r\n2 \r\ny 3\r\n4 z\r\n.\r\n"}),
			kAll, kExchange, false, 2, 2, {"x", "z"}},
		{"a byte-stuffed line in a listing", {}, 0,
			Replies({kOk, kOk, kOk, "+OK 2 20\r\n", "+OK\r\n1 a\r\n..\r\n.2 b\r\n.\r\n"}), kAll,
			kExchange, false, 2, 2, {"a", "b"}},
		{"over-long lines keep 511 bytes and stay in step", {}, 0,
			Replies({kLongGreeting, kOk, kOk, "+OK 2 20\r\n", Uidl({kLongId, "short"})}), kAll,
			kExchange, false, 2, 2, {std::string(511 - 3, 'L'), "short"}},
		{"rejected greeting", kAbcd, 1, Replies({"-ERR go away\r\n"}), {},
			{"**ERROR -ERR go away**"}, false, 1, 4, kAbcd},
		{"rejected user name", kAbcd, 1, Replies({kOk, "-ERR no such user\r\n"}), {"user test"},
			{"USER", "**ERROR -ERR no such user**"}, false, 1, 4, kAbcd},
		{"rejected password", kAbcd, 1,
			Replies({kOk, kOk, "-ERR [AUTH] Authentication failed.\r\n"}),
			{"user test", "pass secret"},
			{"USER", "PASS", "**ERROR -ERR [AUTH] Authentication failed.**"}, false, 1, 4, kAbcd},
		{"rejected STAT", kAbcd, 1, Replies({kOk, kOk, kOk, "-ERR Unknown command.\r\n"}), kLogin,
			{"USER", "PASS", "**ERROR -ERR Unknown command.**"}, false, 1, 4, kAbcd},
		{"rejected UIDL", kAbcd, 1,
			Replies({kOk, kOk, kOk, "+OK 4 40\r\n", "-ERR no UIDL here\r\n"}), kAll,
			Plus(kExchange, {"**ERROR -ERR no UIDL here**"}), false, 1, 4, kAbcd},
		{"connection ends before the greeting", kAbcd, 1, {S::close()}, {},
			{"**ERROR CONNECTION CLOSED BY SERVER**"}, false, 1, 4, kAbcd},
		{"connection ends before the STAT reply", kAbcd, 1, ThenClose({kOk, kOk, kOk}), kLogin,
			{"USER", "PASS", "**ERROR CONNECTION CLOSED BY SERVER**"}, false, 1, 4, kAbcd},
		{"connection ends among the identifier lines", kAbcd, 1,
			CutShort({kOk, kOk, kOk, "+OK 3 30\r\n", "+OK\r\n1 a\r\n2 b\r\n"}), kAll,
			Plus(kExchange, {"**ERROR CONNECTION CLOSED BY SERVER**"}), false, 1, 4, kAbcd},
		{"connection ends inside the listing's last line", kAbcd, 1,
			CutShort({kOk, kOk, kOk, "+OK 3 30\r\n", "+OK\r\n1 a\r\n2 b\r\n3 c"}), kAll,
			Plus(kExchange, {"**ERROR CONNECTION CLOSED BY SERVER**"}), false, 1, 4, kAbcd},
		{"connection ends before the listing's \".\"", kAbcd, 1,
			CutShort({kOk, kOk, kOk, "+OK 3 30\r\n", "+OK\r\n1 a\r\n2 b\r\n3 c\r\n"}), kAll,
			Plus(kExchange, {"**ERROR CONNECTION CLOSED BY SERVER**"}), false, 1, 4, kAbcd},
		{"silent after the greeting", kAbcd, 1,
			{S::send("+OK POP3 ready\r\n"), S::receive(), S::stall()}, {"user test"},
			{"USER", "**ERROR TIMED OUT**"}, false, 1, 4, kAbcd},
		{"silent in the middle of the listing", kAbcd, 1,
			ThenSilence(Plus(kLogin3, {"+OK\r\n1 a\r\n2 b\r\n"})), kAll,
			Plus(kExchange, {"**ERROR TIMED OUT**"}), false, 1, 4, kAbcd},
		{"more lines than STAT said: the listing counts", {"a"}, 0, Exchange("+OK 2 20", kAbcd),
			kAll, kExchange, true, 3, 4, kAbcd},
		{"fewer lines than STAT said: the listing counts", {"a"}, 0,
			Exchange("+OK 9 90", {"a", "b"}), kAll, kExchange, true, 1, 2, {"a", "b"}},
		{"a listing of more than 1,000,000 lines", kAbcd, 1,
			CutShort(Plus(kLogin3, {Listing(1000001, "") + ".\r\n"})), kAll,
			Plus(kExchange, {"**ERROR LISTING TOO LARGE**"}), false, 1, 4, kAbcd, Host::Scripted,
			false},
		{"a listing of more than 64 MB", kAbcd, 1,
			CutShort(Plus(kLogin3, {Listing(140000, std::string(500, 'x')) + ".\r\n"})), kAll,
			Plus(kExchange, {"**ERROR LISTING TOO LARGE**"}), false, 1, 4, kAbcd, Host::Scripted,
			false},
		// Its first 511 bytes are the greeting; the rest is read for USER's reply.
		{"a greeting line that does not end within 64 MB", kAbcd, 1,
			{S::send("+OK " + std::string(1000, 'g')), S::receive(),
				S::send(std::string(65 * 1024 * 1024, 'g')), S::stall()},
			{"user test"}, {"USER", "**ERROR LISTING TOO LARGE**"}, false, 1, 4, kAbcd,
			Host::Scripted, false},
		{"a refusal that repeats the password", kAbcd, 1,
			Replies({kOk, kOk, "-ERR secret is not the password of test (secret)\r\n"}),
			{"user test", "pass secret"},
			{"USER", "PASS", "**ERROR -ERR *** is not the password of test (***)**"}, false, 1, 4,
			kAbcd},
		// Before TLS nothing but CAPA and STLS: never the user name or password.
		{"STARTTLS: CAPA without STLS", kAbcd, 1,
			Replies({kOk, "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n"}), {"CAPA"},
			{"**ERROR SERVER OFFERS NO STARTTLS**"}, false, 1, 4, kAbcd, Host::Scripted, true,
			"starttls"},
		{"STARTTLS: CAPA refused", kAbcd, 1, Replies({kOk, "-ERR what?\r\n"}), {"CAPA"},
			{"**ERROR SERVER OFFERS NO STARTTLS**"}, false, 1, 4, kAbcd, Host::Scripted, true,
			"starttls"},
		{"STARTTLS: a CAPA listing of more than 1,000,000 lines", kAbcd, 1,
			CutShort({kOk, "+OK\r\n" + Repeated("X\r\n", 1000001) + ".\r\n"}), {"CAPA"},
			{"**ERROR LISTING TOO LARGE**"}, false, 1, 4, kAbcd, Host::Scripted, false, "starttls"},
		{"STARTTLS: a CAPA listing of more than 64 MB", kAbcd, 1,
			CutShort({kOk, "+OK\r\n" + Repeated(std::string(500, 'X') + "\r\n", 140000) + ".\r\n"}),
			{"CAPA"}, {"**ERROR LISTING TOO LARGE**"}, false, 1, 4, kAbcd, Host::Scripted, false,
			"starttls"},
		{"STARTTLS: STLS refused", kAbcd, 1,
			Replies({kOk, "+OK\r\nSTLS\r\n.\r\n", "-ERR not now\r\n"}), {"CAPA", "STLS"},
			{"**ERROR SERVER OFFERS NO STARTTLS**"}, false, 1, 4, kAbcd, Host::Scripted, true,
			"starttls"},
		{"STARTTLS: no TLS after STLS", kAbcd, 1,
			CutShort({kOk, "+OK\r\nSTLS\r\n.\r\n", "+OK Begin TLS\r\n+OK USER me\r\n"}),
			{"CAPA", "STLS"}, {"Securing Connection", "**ERROR TLS HANDSHAKE FAILED**"}, false, 1,
			4, kAbcd, Host::Scripted, true, "starttls"},
		{"TLS: a server in the clear", kAbcd, 1, CutShort({"+OK POP3 ready\r\n"}), {},
			{"Securing Connection", "**ERROR TLS HANDSHAKE FAILED**"}, false, 1, 4, kAbcd,
			Host::Scripted, true, "tls"},
		{"connection refused", kAbcd, 1, {}, {}, {"**ERROR Connection refused**"}, false, 1, 4,
			kAbcd, Host::Refusing},
		{"unresolvable host", kAbcd, 1, {}, {}, {"**ERROR RESOLVING HOST**"}, false, 1, 4, kAbcd,
			Host::Unknown},
	};
	return cases;
}

// A record that has seen `before` at its last check, cells set.
std::unique_ptr<pelkMailServer>
MakeServer(const std::string& host, const std::vector<std::string>& before, int32 newBefore,
	const char* security = "none")
{
	auto server = pelk::test::TestMailbox{.security = security}.make(host);
	// Only the list and the new count are passed, so the earlier total follows from the list:
	// kAbcd stands for 4 messages.
	pelk::test::SetLastCheck(server.get(), before, newBefore);
	return server;
}

// Runs one row through a single check and compares everything it leaves behind. Seed 0 sends the
// replies whole; any other seed splits them, and the same seed is meant to repeat the same run.
void
RunCase(const CheckCase& test, unsigned seed)
{
	SCOPED_TRACE(std::string(test.name) + (seed ? " (replies in pieces)" : ""));
	S server(test.script);
	if (seed)
		server.splitSends(seed);
	pelk::test::LoopbackAddress refusing;
	std::string host = test.host == Host::Scripted ? server.address()
		: test.host == Host::Refusing              ? refusing.str()
												   : kUnknownHost;
	// Reset before the check starts, so that closes from an earlier row are not counted.
	pelk::test::resetCloseCounts();
	// A TLS mailbox is told the scripted server's port, 110.
	std::string hostText = std::string(test.security) == "tls" ? host + ":110" : host;
	std::unique_ptr<pelkMailServer> record =
		MakeServer(hostText, test.before, test.newBefore, test.security);
	// From here on host is the text as typed, port included for a TLS mailbox, because both the
	// trace line and the first cell show it that way.
	host = hostText;

	pelk::test::CheckRun run = pelk::test::RunTick(record.get());

	std::vector<std::string> statuses = {"Checking Mail", "Opening Socket", "Connecting to Server"};
	// Even a failing check goes on to "Closing Socket" and "Waiting...", so these two end every
	// row.
	EXPECT_EQ(run.statuses, Plus(Plus(statuses, test.statuses), {"Closing Socket", "Waiting..."}));
	std::vector<std::string> traces = {"checkMail()", "openSocket()",
		"connectToServer for " + host};
	// A TLS handshake that fails ends the check before the exchange.
	if (test.host == Host::Scripted && std::string(test.security) != "tls")
		traces.push_back("getMessages() ");
	// The spelling must match the program's trace text letter for letter. The number is the length
	// of the earlier list, not the new one.
	if (test.compares)
		traces.push_back("++ Old List's Lenghth is " + std::to_string(test.before.size()));
	traces.push_back("closeSocket() ");
	EXPECT_EQ(run.traces, traces);

	EXPECT_EQ(record->newCount, test.newCount);
	EXPECT_EQ(record->totalCount, test.totalCount);
	EXPECT_EQ(pelk::test::Identifiers(record.get()), test.ids);
	EXPECT_EQ(pelk::test::Cells(record.get()),
		(std::vector<std::string>{host, std::to_string(test.newCount),
			std::to_string(test.totalCount)}));
	EXPECT_FALSE(record->connected);
	EXPECT_FALSE(record->connection.IsOpen());
	EXPECT_EQ(record->tickCounter, 0);
	// A name that does not resolve gets no socket; every other is closed once.
	EXPECT_EQ(pelk::test::checkThreadCloses(), test.host == Host::Unknown ? 0 : 1);
	EXPECT_EQ(pelk::test::checkThreadBadCloses(), 0);

	// Exact comparison also proves what was not sent: the STARTTLS rows allow only CAPA and STLS,
	// so a user name sent in the clear fails them.
	EXPECT_EQ(server.received(), test.commands);
	// Exactly one connection, so a failed check may not quietly try again.
	EXPECT_EQ(server.connections(), test.host == Host::Scripted ? 1 : 0);
}

// Short time limits, so the silent servers of the table are given up soon.
class MailCheck : public testing::Test {
protected:
	// The defaults are shared by the whole program, so they are set before any mailbox is made and
	// put back in TearDown for the tests that follow.
	void SetUp() override { LayerConnection::SetDefaultLimits({2000000, 500000, 20000000}); }
	void TearDown() override { LayerConnection::SetDefaultLimits(fLimits); }

private:
	// Read while the fixture is constructed, which is before SetUp; reading it any later would
	// save the short limits as the ones to restore.
	LayerConnection::Limits fLimits = LayerConnection::DefaultLimits();
};

TEST_F(MailCheck, EveryCaseWithWholeReplies)
{
	pelk::test::Watchdog watchdog(60s);
	for (const CheckCase& test : Cases())
		RunCase(test, 0);
}

TEST_F(MailCheck, EveryCaseWithRepliesInRandomPieces)
{
	pelk::test::Watchdog watchdog(120s);
	// Starts at 1 because RunCase takes 0 to mean whole replies.
	unsigned seed = 1;
	for (const CheckCase& test : Cases()) {
		if (test.inPieces)
			RunCase(test, seed);
		// Counts skipped rows too, so a row keeps its seed when inPieces changes for another one.
		seed++;
	}
}

// RunCase compares status texts and trace lines as two separate lists; this test checks how they
// interleave in the output.
TEST_F(MailCheck, TraceOfACheckThatRunsThrough)
{
	pelk::test::Watchdog watchdog(20s);
	S server(Exchange("+OK 2 20", {"x", "y"}));
	auto record = MakeServer(server.address(), {"x"}, 0);
	pelk::test::CheckRun run = pelk::test::RunTick(record.get());
	const std::string h = "||| " + server.address() + " ";
	std::vector<std::string> expected = {"checkMail()", h + "Checking Mail", h + "Opening Socket",
		"openSocket()", h + "Connecting to Server", "connectToServer for " + server.address(),
		"getMessages() ", h + "USER", h + "PASS", h + "Getting Message Count",
		"++ Old List's Lenghth is 1", h + "Closing Socket", "closeSocket() ", h + "Waiting..."};
	EXPECT_EQ(run.lines, expected);
	EXPECT_EQ(record->newCount, 1);
	EXPECT_EQ(record->totalCount, 2);
}

// In a child process that may open no more descriptors: the socket
// cannot be made, the connect step says so, nothing is closed.
void
CheckWithoutDescriptors()
{
	auto record = MakeServer("127.0.0.1", {"a"}, 1);
	addrinfo* resolved = nullptr;  // the resolver reads its configuration now
	getaddrinfo("127.0.0.1", "110", nullptr, &resolved);
	freeaddrinfo(resolved);
	// Capturing needs a file of its own, so it must begin before descriptors run out.
	testing::internal::CaptureStdout();
	// dup returns the lowest free number, which is closed again and becomes the limit. If 0 to 4
	// are open it returns 5, and a limit of 5 allows only numbers below 5, so the next socket
	// fails while open files keep working.
	int lowestFree = dup(0);
	close(lowestFree);
	rlimit limit;
	getrlimit(RLIMIT_NOFILE, &limit);
	rlim_t old = limit.rlim_cur;
	// Only the soft limit is lowered; the hard one stays, so the old value can be set again
	// without privileges.
	limit.rlim_cur = lowestFree;
	setrlimit(RLIMIT_NOFILE, &limit);
	pelk::test::resetCloseCounts();
	pelk::test::TickAndWait(record.get());
	// Restored before the captured text is fetched, since that opens the capture file again.
	limit.rlim_cur = old;
	setrlimit(RLIMIT_NOFILE, &limit);
	pelk::test::CheckRun run =
		pelk::test::SplitTrace(testing::internal::GetCapturedStdout(), "127.0.0.1");
	const std::vector<std::string> expected = {"Checking Mail", "Opening Socket",
		"Connecting to Server", "**ERROR CREATING SOCKET**", "Closing Socket", "Waiting..."};
	bool kept = record->totalCount == 1 && record->newCount == 1;
	// Goes to stderr, which the parent shows when the death test fails.
	for (const std::string& status : run.statuses)
		std::fprintf(stderr, "status: %s\n", status.c_str());
	// A failed expectation in the child would not reach the parent, so the verdict travels in the
	// exit code: 0 only if the texts match, the earlier counts are kept and nothing was closed.
	std::exit(run.statuses == expected && kept && pelk::test::checkThreadCloses() == 0 ? 0 : 1);
}

TEST(MailCheckDeathTest, SocketThatCannotBeMade)
{
	// The child runs threads of its own: start it afresh, not forked from
	// a process with threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	pelk::test::Watchdog watchdog(30s);
	EXPECT_EXIT(CheckWithoutDescriptors(), testing::ExitedWithCode(0), "");
}

}  // namespace
