// The IMAP check of a mailbox record against a scripted server, for what a
// real server never does: refusals at each step, literals and untagged
// responses where a command's reply is awaited, a line past the bound,
// floods of responses past the bounds of a command or a round in IDLE,
// texts that look like literals, UIDs that are none or repeated, silence,
// a drop while the mailbox waits in IDLE.
#include "CheckRun.h"
#include "TestMailbox.h"

#include <ScriptedServer.h>
#include <Watchdog.h>

#include <imapCheck.h>
#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;
using Script = std::vector<S::Step>;
using Texts = std::vector<std::string>;

const int kImapPort = 143;
const bigtime_t kShortLimit = 300000;

Script
operator+(Script a, const Script& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

Texts
operator+(Texts a, const Texts& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

const Script kGreeting = {S::reply("* OK [CAPABILITY IMAP4rev1 LITERAL+] ready")};
const Script kLogin = {S::receive(), S::tagged("OK [CAPABILITY IMAP4rev1] Logged in")};

Script
Examine(uint32 exists, int validity)
{
	return {S::receive(), S::reply("* FLAGS (\\Seen)"),
		S::reply("* " + std::to_string(exists) + " EXISTS"),
		S::reply("* OK [UIDVALIDITY " + std::to_string(validity) + "] UIDs valid"),
		S::tagged("OK [READ-ONLY] Examine completed")};
}

Script
Search(const std::string& uids)
{
	return {S::receive(), S::reply("* SEARCH " + uids), S::tagged("OK Search completed")};
}

// LOGOUT answered; the receive after it records any command too many.
const Script kLogout = {S::receive(), S::reply("* BYE Logging out"), S::tagged("OK Logout"),
	S::receive()};

const Texts kCommands = {"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL",
	"a4 LOGOUT"};
const Texts kSteps = {"LOGIN", "Getting Message Count"};
const Texts kAbc = {"7.1", "7.2", "7.3"};

struct ImapCase {
	const char* name;
	Texts before;  // identifiers of the check before
	Script script;
	Texts commands;
	Texts statuses;  // between "Connecting to Server" and "Closing Socket"
	int32 newCount;
	int32 totalCount;
	Texts ids;
	// With previews on: the lines the record keeps, newest first.
	std::optional<Texts> previews = std::nullopt;
};

std::string
Huge()
{
	return "* SEARCH " + std::string(64 * 1024 * 1024, '1') + "\r\n";
}

// A FETCH answer carrying a header as a literal.
std::string
Fetched(int uid, const std::string& header)
{
	std::string number = std::to_string(uid);
	return "* " + number + " FETCH (UID " + number + " BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {"
		+ std::to_string(header.size()) + "}\r\n" + header + ")\r\n";
}

std::string
Header(const std::string& from, const std::string& subject)
{
	return "From: " + from + "\r\nSubject: " + subject + "\r\n\r\n";
}

const char kFetch45[] = "a4 UID FETCH 5,4 (UID BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])";
const Texts kAbcde = {"7.1", "7.2", "7.3", "7.4", "7.5"};
std::string
Repeated(const std::string& line, size_t count)
{
	std::string lines;
	lines.reserve(line.size() * count);
	for (size_t i = 0; i < count; i++)
		lines += line;
	return lines;
}

// A SEARCH response of count UIDs, all 1.
std::string
SearchOfOnes(size_t count)
{
	return "* SEARCH" + Repeated(" 1", count) + "\r\n";
}

// More than the bound of bytes, in lines of a megabyte.
std::string
Megabytes(size_t count)
{
	return Repeated("* OK " + std::string(1 << 20, 'x') + "\r\n", count);
}

const Texts kSearchCommands = {"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX",
	"a3 UID SEARCH ALL"};
const Texts kTooLarge = kSteps + Texts{"**ERROR LISTING TOO LARGE**"};

const std::vector<ImapCase>&
Cases()
{
	static const std::vector<ImapCase> cases = {
		{"first check counts all as new", {},
			kGreeting + kLogin + Examine(3, 7) + Search("1 2 3") + kLogout, kCommands, kSteps, 3, 3,
			kAbc},
		{"same messages again: none new", kAbc,
			kGreeting + kLogin + Examine(3, 7) + Search("1 2 3") + kLogout, kCommands, kSteps, 0, 3,
			kAbc},
		{"one deleted, two added", kAbc,
			kGreeting + kLogin + Examine(4, 7) + Search("2 3 4 5") + kLogout, kCommands, kSteps, 2,
			4, {"7.2", "7.3", "7.4", "7.5"}},
		{"a new UIDVALIDITY makes every message new", kAbc,
			kGreeting + kLogin + Examine(3, 8) + Search("1 2 3") + kLogout, kCommands, kSteps, 3, 3,
			{"8.1", "8.2", "8.3"}},
		{"no capabilities in the greeting: asked for", {},
			Script{S::reply("* OK ready"), S::receive(), S::reply("* CAPABILITY IMAP4rev1"),
				S::tagged("OK done")}
				+ kLogin + Examine(1, 7) + Search("9") + kLogout,
			Texts{"a1 CAPABILITY", "a2 LOGIN \"test\" \"secret\"", "a3 EXAMINE INBOX",
				"a4 UID SEARCH ALL", "a5 LOGOUT"},
			kSteps, 1, 1, {"7.9"}},
		{"untagged responses and literals before a command's reply", {},
			kGreeting + kLogin + Examine(3, 7)
				+ Script{S::receive(), S::reply("* 1 FETCH (FLAGS (\\Seen))"),
					S::send("* 2 FETCH (BODY[] {18}\r\na3 NO faked reply\r\n)\r\n"),
					S::reply("* 4 EXISTS"), S::reply("* SEARCH 1 2"), S::send("* SEARCH 3 4\r\n"),
					S::tagged("OK done")}
				+ kLogout,
			kCommands, kSteps, 4, 4, {"7.1", "7.2", "7.3", "7.4"}},
		{"BYE greeting", kAbc, {S::reply("* BYE [UNAVAILABLE] Too many connections"), S::receive()},
			{}, {"**ERROR [UNAVAILABLE] Too many connections**"}, 1, 3, kAbc},
		{"LOGIN refused", kAbc,
			kGreeting
				+ Script{S::receive(),
					S::tagged("NO [AUTHENTICATIONFAILED] Authentication failed."), S::receive()},
			{"a1 LOGIN \"test\" \"secret\""},
			{"LOGIN", "**ERROR [AUTHENTICATIONFAILED] Authentication failed.**"}, 1, 3, kAbc},
		{"a refusal that echoes the password", kAbc,
			kGreeting
				+ Script{S::receive(), S::tagged("BAD password secret is wrong, secret!"),
					S::receive()},
			{"a1 LOGIN \"test\" \"secret\""}, {"LOGIN", "**ERROR password *** is wrong, ***!**"}, 1,
			3, kAbc},
		{"LOGINDISABLED: no LOGIN", kAbc,
			{S::reply("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready"), S::receive()},
			{}, {"**ERROR LOGIN DISABLED BY SERVER**"}, 1, 3, kAbc},
		{"EXAMINE refused", kAbc,
			kGreeting + kLogin
				+ Script{S::receive(), S::tagged("NO Mailbox doesn't exist: INBOX"), S::receive()},
			{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX"},
			{"LOGIN", "**ERROR Mailbox doesn't exist: INBOX**"}, 1, 3, kAbc},
		{"UID SEARCH refused", kAbc,
			kGreeting + kLogin + Examine(3, 7)
				+ Script{S::receive(), S::tagged("BAD Error in IMAP command"), S::receive()},
			{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL"},
			kSteps + Texts{"**ERROR Error in IMAP command**"}, 1, 3, kAbc},
		{"BYE, then the connection ends", kAbc,
			kGreeting + kLogin
				+ Script{S::receive(), S::reply("* BYE Server shutting down."), S::close()},
			{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX"},
			{"LOGIN", "**ERROR Server shutting down.**"}, 1, 3, kAbc},
		{"connection ends before the greeting", kAbc, {S::close()}, {},
			{"**ERROR CONNECTION CLOSED BY SERVER**"}, 1, 3, kAbc},
		{"silence after the greeting", kAbc, kGreeting + Script{S::receive(), S::stall()},
			{"a1 LOGIN \"test\" \"secret\""}, {"LOGIN", "**ERROR TIMED OUT**"}, 1, 3, kAbc},
		{"a SEARCH line past the bound", kAbc,
			kGreeting + kLogin + Examine(3, 7)
				+ Script{S::receive(), S::send(Huge()), S::tagged("OK")},
			{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL"},
			kSteps + Texts{"**ERROR LISTING TOO LARGE**"}, 1, 3, kAbc},
		{"previews: one FETCH of the new, newest first; answers not asked ignored", kAbc,
			kGreeting + kLogin + Examine(5, 7) + Search("1 2 3 4 5")
				+ Script{S::receive(), S::send(Fetched(4, Header("Four <4@x>", "D"))),
					S::send(Fetched(9, Header("Nine <9@x>", "not asked"))),
					S::reply("* 3 FETCH (FLAGS (\\Seen))"),
					S::send(Fetched(5, Header("=?UTF-8?Q?F=C3=BCnf?= <5@x>", "E"))),
					S::tagged("OK Fetch completed")}
				+ kLogout,
			Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL", kFetch45,
				"a5 LOGOUT"},
			kSteps, 2, 5, kAbcde, Texts{"Fünf — E", "Four — D"}},
		{"previews: a header past 64 KB is cut", kAbc,
			kGreeting + kLogin + Examine(4, 7) + Search("1 2 3 4")
				+ Script{S::receive(),
					S::send(Fetched(4,
						"From: Big <b@x>\r\nX-Pad: " + std::string(70000, 'p')
							+ "\r\nSubject: past the bound\r\n")),
					S::tagged("OK Fetch completed")}
				+ kLogout,
			Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL",
				"a4 UID FETCH 4 (UID BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])", "a5 LOGOUT"},
			kSteps, 1, 4, {"7.1", "7.2", "7.3", "7.4"}, Texts{"Big — (no subject)"}},
		{"previews: silence during FETCH ends the check, the counts kept", kAbc,
			kGreeting + kLogin + Examine(5, 7) + Search("1 2 3 4 5")
				+ Script{S::receive(), S::send(Fetched(5, Header("Five <5@x>", "E"))), S::stall()},
			Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL",
				kFetch45},
			kSteps + Texts{"**ERROR TIMED OUT**"}, 2, 5, kAbcde, Texts{"Five — E"}},
		{"previews: FETCH refused, the counts kept", kAbc,
			kGreeting + kLogin + Examine(5, 7) + Search("1 2 3 4 5")
				+ Script{S::receive(), S::tagged("BAD Error in IMAP command"), S::receive()},
			Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL",
				kFetch45},
			kSteps + Texts{"**ERROR Error in IMAP command**"}, 2, 5, kAbcde, Texts{}},
		{"previews: nothing new, nothing fetched", kAbc,
			kGreeting + kLogin + Examine(3, 7) + Search("1 2 3") + kLogout, kCommands, kSteps, 0, 3,
			kAbc, Texts{}},
		{"status texts that end as a literal's announcement", kAbc,
			kGreeting + kLogin
				+ Script{S::receive(), S::reply("* 3 EXISTS"),
					S::reply("* OK [UIDVALIDITY 7] UIDs valid {5}"),
					S::tagged("OK [READ-ONLY] Examine completed {9}")}
				+ Search("1 2 3") + kLogout,
			kCommands, kSteps, 0, 3, kAbc},
		{"UID 0, junk and a repeated UID are no more messages", kAbc,
			kGreeting + kLogin + Examine(4, 7) + Search("0 1 2 2 03 x3 3 4 4 1") + kLogout,
			kCommands, kSteps, 1, 4, {"7.1", "7.2", "7.3", "7.4"}},
		{"a count past the rows' numbers is cut to the largest", kAbc,
			kGreeting + kLogin + Examine(4294967295u, 7) + Search("1 2 3 4") + kLogout, kCommands,
			kSteps, 1, INT32_MAX, {"7.1", "7.2", "7.3", "7.4"}},
		{"a SEARCH that answers no UID SEARCH is not taken", {},
			kGreeting + kLogin
				+ Script{S::receive(), S::reply("* 3 EXISTS"), S::reply("* SEARCH 8 9"),
					S::reply("* OK [UIDVALIDITY 7] UIDs valid"), S::tagged("OK")}
				+ Search("1 2 3") + kLogout,
			kCommands, kSteps, 3, 3, kAbc},
		{"EXISTS lines past the bound of responses", kAbc,
			kGreeting + kLogin
				+ Script{S::receive(),
					S::send(Repeated("* 3 EXISTS\r\n", imapCheck::kMaxResponses)), S::tagged("OK")},
			{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX"},
			{"LOGIN", "**ERROR LISTING TOO LARGE**"}, 1, 3, kAbc},
		{"responses past the bound of bytes", kAbc,
			kGreeting + kLogin + Examine(3, 7)
				+ Script{S::receive(), S::send(Megabytes(65)), S::tagged("OK")},
			kSearchCommands, kTooLarge, 1, 3, kAbc},
		{"UIDs up to the bound", kAbc,
			kGreeting + kLogin + Examine(1, 7)
				+ Script{S::receive(), S::send(SearchOfOnes(imapCheck::kMaxIdentifiers / 2)),
					S::send(SearchOfOnes(imapCheck::kMaxIdentifiers / 2)), S::tagged("OK")}
				+ kLogout,
			kCommands, kSteps, 0, 1, {"7.1"}},
		{"UIDs past the bound in two SEARCH responses", kAbc,
			kGreeting + kLogin + Examine(1, 7)
				+ Script{S::receive(), S::send(SearchOfOnes(imapCheck::kMaxIdentifiers / 2)),
					S::send(SearchOfOnes(imapCheck::kMaxIdentifiers / 2 + 1)), S::tagged("OK")},
			kSearchCommands, kTooLarge, 1, 3, kAbc},
		{"UIDs past the bound in one SEARCH response", kAbc,
			kGreeting + kLogin + Examine(1, 7)
				+ Script{S::receive(), S::send(SearchOfOnes(imapCheck::kMaxIdentifiers + 1)),
					S::tagged("OK")},
			kSearchCommands, kTooLarge, 1, 3, kAbc},
	};
	return cases;
}

// The identifiers of a check of the INBOX: "INBOX/" and the UIDVALIDITY.UID
// that the cases write.
Texts
InInbox(const Texts& ids)
{
	Texts inInbox;
	for (const std::string& id : ids)
		inInbox.push_back("INBOX/" + id);
	return inInbox;
}

std::unique_ptr<pelkMailServer>
MakeServer(const std::string& host, const Texts& before, bool preview = false)
{
	// Silence ends a wait for a reply soon.
	LayerConnection::SetDefaultLimits({2000000, kShortLimit, 20000000});
	auto server = pelk::test::TestMailbox{.protocol = 'IMAP', .preview = preview}.make(host);
	pelk::test::SetLastCheck(server.get(), InInbox(before), before.empty() ? 0 : 1);
	return server;
}

void
RunCase(const ImapCase& test, unsigned seed)
{
	SCOPED_TRACE(std::string(test.name) + (seed ? " (replies in pieces)" : ""));
	S server(test.script, kImapPort);
	if (seed)
		server.splitSends(seed);
	std::unique_ptr<pelkMailServer> record =
		MakeServer(server.address(), test.before, test.previews.has_value());

	pelk::test::CheckRun run = pelk::test::RunTick(record.get());

	EXPECT_EQ(run.statuses,
		(Texts{"Checking Mail", "Opening Socket", "Connecting to Server"} + test.statuses
			+ Texts{"Closing Socket", "Waiting..."}));
	EXPECT_EQ(record->newCount, test.newCount);
	EXPECT_EQ(record->totalCount, test.totalCount);
	EXPECT_EQ(pelk::test::Identifiers(record.get()), InInbox(test.ids));
	EXPECT_EQ(pelk::test::Cells(record.get()),
		(Texts{server.address(), std::to_string(test.newCount), std::to_string(test.totalCount)}));
	EXPECT_FALSE(record->connection.IsOpen());
	EXPECT_EQ(server.received(), test.commands);
	EXPECT_EQ(server.connections(), 1);
	if (test.previews) {
		Texts lines;
		for (const headerSummary& preview : record->previews)
			lines.push_back(preview.line());
		EXPECT_EQ(lines, *test.previews);
	}
}

TEST(ImapCheck, EveryCaseWithWholeReplies)
{
	pelk::test::Watchdog watchdog(120s);
	for (const ImapCase& test : Cases())
		RunCase(test, 0);
}

TEST(ImapCheck, EveryCaseWithRepliesInRandomPieces)
{
	pelk::test::Watchdog watchdog(300s);
	unsigned seed = 1;
	for (const ImapCase& test : Cases()) {
		// Past the bound in pieces of a few bytes would take minutes.
		if (std::string(test.name).find("bound") == std::string::npos)
			RunCase(test, seed++);
	}
}

// A user name that a quoted string cannot carry goes as a literal, after
// the server's go-ahead, when the server has no LITERAL+.
TEST(ImapCheck, UserNameAsASynchronisingLiteral)
{
	pelk::test::Watchdog watchdog(20s);
	S server(
		Script{S::reply("* OK [CAPABILITY IMAP4rev1] ready"), S::receive(), S::send("+ go on\r\n")}
			+ kLogin + Examine(0, 7) + Script{S::receive(), S::reply("* SEARCH"), S::tagged("OK")}
			+ kLogout,
		kImapPort);
	auto record = MakeServer(server.address(), {});
	record->userName = "t\xc3\xa9st";
	pelk::test::CheckRun run = pelk::test::RunTick(record.get());
	EXPECT_EQ(server.received(),
		(Texts{"a1 LOGIN {5}", "t\xc3\xa9st \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL",
			"a4 LOGOUT"}));
	EXPECT_EQ(record->totalCount, 0);
	for (const std::string& status : run.statuses)
		EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
}

// A server with UTF8=ACCEPT has it enabled, and then gets folder names as
// UTF-8 (here as literals, with LITERAL+) and names them so.
TEST(ImapCheck, FolderNamesAsUtf8WhereTheServerAcceptsIt)
{
	pelk::test::Watchdog watchdog(20s);
	const std::string name = "Entw\xc3\xbcrfe";
	S server(
		Script{S::reply("* OK [CAPABILITY IMAP4rev1 LITERAL+ UTF8=ACCEPT] ready"), S::receive(),
			S::tagged("OK [CAPABILITY IMAP4rev1 LITERAL+ UTF8=ACCEPT] Logged in"), S::receive(),
			S::reply("* ENABLED UTF8=ACCEPT"), S::tagged("OK Enabled"), S::receive(),
			S::reply("* STATUS INBOX (MESSAGES 1 UIDNEXT 2 UIDVALIDITY 7)"), S::tagged("OK")}
			+ Examine(1, 7) + Search("1")
			+ Script{S::receive(), S::receive(),
				S::reply("* STATUS " + name + " (MESSAGES 2 UIDNEXT 3 UIDVALIDITY 9)"),
				S::reply("a6 OK"), S::receive(), S::receive(), S::reply("* 2 EXISTS"),
				S::reply("* OK [UIDVALIDITY 9] UIDs valid"),
				S::reply("a7 OK [READ-ONLY] Examine completed")}
			+ Search("1 2") + kLogout,
		kImapPort);
	auto record = MakeServer(server.address(), {});
	record->folders = {"INBOX", name};
	pelk::test::CheckRun run = pelk::test::RunTick(record.get());
	EXPECT_EQ(server.received(),
		(Texts{"a1 LOGIN \"test\" \"secret\"", "a2 ENABLE UTF8=ACCEPT",
			"a3 STATUS INBOX (MESSAGES UIDNEXT UIDVALIDITY)", "a4 EXAMINE INBOX",
			"a5 UID SEARCH ALL", "a6 STATUS {9+}", name + " (MESSAGES UIDNEXT UIDVALIDITY)",
			"a7 EXAMINE {9+}", name, "a8 UID SEARCH ALL", "a9 LOGOUT"}));
	EXPECT_EQ(record->totalCount, 3);
	EXPECT_EQ(pelk::test::Identifiers(record.get()),
		(Texts{"INBOX/7.1", name + "/9.1", name + "/9.2"}));
	for (const std::string& status : run.statuses)
		EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
}

// The greeting offers IDLE: the check ends in IDLE, not in LOGOUT.
const Script kIdleGreeting = {S::reply("* OK [CAPABILITY IMAP4rev1 LITERAL+ IDLE] ready")};
const Script kIdleLogin = {S::receive(), S::tagged("OK [CAPABILITY IMAP4rev1 IDLE] Logged in")};
const Script kIdle = {S::receive(), S::send("+ idling\r\n")};
const Script kDone = {S::receive(), S::tagged("OK Idle completed.")};

// Waits until the record's thread waits in IDLE for the count-th time
// (the status texts say "Waiting..." each time).
void
WaitForStatus(const std::function<Texts()>& statuses, const std::string& text, size_t count)
{
	for (;;) {
		Texts now = statuses();
		if ((size_t)std::count(now.begin(), now.end(), text) >= count)
			return;
		std::this_thread::sleep_for(10ms);
	}
}

// A check thread with its trace captured, run in the background.
class BackgroundCheck {
public:
	explicit BackgroundCheck(pelkMailServer* record) : fRecord(record)
	{
		testing::internal::CaptureStdout();
		record->Go();
		record->locker.Lock();
		fThread = record->checkThread;
		record->locker.Unlock();
	}

	// Ends the wait and the thread; the statuses of the whole run.
	Texts finish(const std::string& host)
	{
		fRecord->hangUp();
		status_t result;
		wait_for_thread(fThread, &result);
		return pelk::test::SplitTrace(testing::internal::GetCapturedStdout(), host).statuses;
	}

private:
	pelkMailServer* fRecord;
	thread_id fThread;
};

TEST(ImapIdle, ChangesCountOnTheSameConnectionAndADropIsNoFailure)
{
	pelk::test::Watchdog watchdog(30s);
	S server(kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + kIdle
			+ Script{S::reply("* 3 EXISTS")} + kDone + Search("1 2 3") + kIdle
			+ Script{S::reply("* 1 EXPUNGE")} + kDone + Search("2 3") + kIdle + Script{S::close()},
		kImapPort);
	auto record = MakeServer(server.address(), {});
	pelk::test::CheckRun run = pelk::test::RunTick(record.get());

	EXPECT_EQ(server.received(),
		(Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL", "a4 IDLE",
			"DONE", "a5 UID SEARCH ALL", "a6 IDLE", "DONE", "a7 UID SEARCH ALL", "a8 IDLE"}));
	// Dropped right after it began: no error, and no new connection (a
	// server that ends every IDLE gets the pulse's checks).
	EXPECT_EQ(run.statuses,
		(Texts{"Checking Mail", "Opening Socket", "Connecting to Server", "LOGIN",
			"Getting Message Count", "Waiting...", "Getting Message Count", "Waiting...",
			"Getting Message Count", "Waiting...", "Closing Socket", "Waiting..."}));
	EXPECT_EQ(server.connections(), 1);
	EXPECT_EQ(record->totalCount, 2);
	EXPECT_EQ(record->newCount, 0);
	EXPECT_EQ(pelk::test::Cells(record.get()), (Texts{server.address(), "0", "2"}));
	EXPECT_EQ(pelk::test::Identifiers(record.get()), InInbox({"7.2", "7.3"}));
}

// A due tick proves the connection alive (DONE, OK, count, IDLE again)
// instead of opening a second one; hangUp ends the wait at once.
TEST(ImapIdle, ADueTickCountsOnTheIdleConnection)
{
	pelk::test::Watchdog watchdog(30s);
	S server(kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + kIdle + kDone
			+ Script{S::receive(), S::reply("* 3 EXISTS"), S::reply("* SEARCH 1 2 3"),
				S::tagged("OK")}
			+ kIdle + Script{S::stall()},
		kImapPort);
	auto record = MakeServer(server.address(), {});
	BackgroundCheck check(record.get());
	auto commands = [&] { return server.received(); };
	WaitForStatus(commands, "a4 IDLE", 1);
	std::this_thread::sleep_for(100ms);
	record->Go();  // the due tick: the interval is 1
	WaitForStatus(commands, "a6 IDLE", 1);
	Texts statuses = check.finish(server.address());

	EXPECT_EQ(server.received(),
		(Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL", "a4 IDLE",
			"DONE", "a5 UID SEARCH ALL", "a6 IDLE"}));
	EXPECT_EQ(server.connections(), 1);
	EXPECT_EQ(record->totalCount, 3);
	EXPECT_EQ(record->newCount, 1);
	EXPECT_EQ(statuses.back(), "Waiting...");
	for (const std::string& status : statuses)
		EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
}

namespace {

// The process's threads by their task numbers.
std::set<std::string>
Tasks()
{
	std::set<std::string> tasks;
	for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
		tasks.insert(task.path().filename());
	return tasks;
}

// How often the threads started since EARLIER woke: their voluntary
// context switches.
long
WakeUpsOfThreadsSince(const std::set<std::string>& earlier)
{
	long total = 0;
	for (const std::string& task : Tasks()) {
		if (earlier.count(task) > 0)
			continue;
		std::ifstream status("/proc/self/task/" + task + "/status");
		std::string line;
		while (std::getline(status, line)) {
			if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
				total += std::stol(line.substr(line.find(':') + 1));
		}
	}
	return total;
}

}  // namespace

// While nothing arrives, the thread waiting in IDLE sleeps (no time
// slices); a hang-up still ends its wait at once.
TEST(ImapIdle, TheWaitSleepsUntilAHangUp)
{
	pelk::test::Watchdog watchdog(30s);
	S server(kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + kIdle
			+ Script{S::stall()},
		kImapPort);
	auto record = MakeServer(server.address(), {});
	std::set<std::string> earlier = Tasks();  // the sanitizers' too
	BackgroundCheck check(record.get());
	WaitForStatus([&] { return server.received(); }, "a4 IDLE", 1);
	std::this_thread::sleep_for(300ms);
	long before = WakeUpsOfThreadsSince(earlier);
	std::this_thread::sleep_for(2s);
	long wakeUps = WakeUpsOfThreadsSince(earlier) - before;
	auto start = std::chrono::steady_clock::now();
	check.finish(server.address());
	auto hangUp = std::chrono::steady_clock::now() - start;

	EXPECT_LE(wakeUps, 2) << "the threads woke while nothing happened";
	EXPECT_LE(hangUp, 1s);
	EXPECT_EQ(server.connections(), 1);
}

// No OK in time after DONE, after 10 s in IDLE: the connection is closed
// and the check runs again on a new one, which waits in IDLE once more.
TEST(ImapIdle, NoOkAfterDoneChecksOnANewConnection)
{
	pelk::test::Watchdog watchdog(45s);
	S server(kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + kIdle
			+ Script{S::receive(), S::stall()},
		kImapPort);
	auto record = MakeServer(server.address(), {});
	BackgroundCheck check(record.get());
	auto commands = [&] { return server.received(); };
	WaitForStatus(commands, "a4 IDLE", 1);
	// Only a connection that lasted in IDLE is replaced at once.
	std::this_thread::sleep_for(10500ms);
	record->Go();
	WaitForStatus(commands, "a4 IDLE", 2);
	Texts statuses = check.finish(server.address());

	EXPECT_EQ(server.connections(), 2);
	// One check of the tick, on two connections.
	EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Checking Mail"), 1);
	EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Opening Socket"), 2);
	for (const std::string& status : statuses)
		EXPECT_EQ(status.find("ERROR"), std::string::npos) << status;
	EXPECT_EQ(record->totalCount, 2);
}

// Waits at most limit for done.
bool
WaitAtMost(std::chrono::milliseconds limit, const std::function<bool()>& done)
{
	auto end = std::chrono::steady_clock::now() + limit;
	while (!done()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(10ms);
	}
	return true;
}

// A server that ends every IDLE at once, each way it can: the connection
// is not replaced, the next due tick checks (at most 4 logins in 30 s
// where a loop would log in hundreds of times a second).
TEST(ImapIdle, AServerThatEndsEveryIdleAtOnceWaitsForTheNextTick)
{
	pelk::test::Watchdog watchdog(150s);
	const Script kCheck = kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + kIdle;
	const struct {
		const char* name;
		Script end;
	} cases[] = {
		{"EXISTS at once, closed on DONE", {S::reply("* 3 EXISTS"), S::receive(), S::close()}},
		{"EXISTS at once, no OK after DONE", {S::reply("* 3 EXISTS"), S::receive(), S::stall()}},
		{"the IDLE ended by the server", {S::tagged("OK Idle ended.")}},
		{"closed in IDLE", {S::close()}},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		S server(kCheck + test.end, kImapPort);
		auto record = MakeServer(server.address(), {});
		BackgroundCheck check(record.get());
		// The check's is the only thread spawned.
		bool ended = WaitAtMost(30s, [] { return count_running_threads() == 0; });
		check.finish(server.address());
		EXPECT_TRUE(ended) << "the check went on after the server ended its IDLE";
		EXPECT_LE(server.connections(), 4);
		EXPECT_EQ(server.connections(), 1);
	}
}

// With no tick due for long, the wait in IDLE is still renewed (DONE, a
// count, IDLE again) before the server's 30 minutes pass; here the
// renewal period is shortened.
TEST(ImapIdle, TheWaitIsRenewedWhateverTheInterval)
{
	pelk::test::Watchdog watchdog(30s);
	S server(kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + kIdle + kDone
			+ Script{S::receive(), S::reply("* 3 EXISTS"), S::reply("* SEARCH 1 2 3"),
				S::tagged("OK")}
			+ kIdle + Script{S::stall()},
		kImapPort);
	auto record = MakeServer(server.address(), {});
	record->interval = 1000;
	record->tickCounter = 999;
	imapWatch::setRenewal(500000);
	BackgroundCheck check(record.get());
	auto commands = [&] { return server.received(); };
	bool renewed = WaitAtMost(10s, [&] { return commands().size() == 7; });
	Texts statuses = check.finish(server.address());
	imapWatch::setRenewal(25 * 60 * 1000000LL);

	EXPECT_TRUE(renewed);
	EXPECT_EQ(commands(),
		(Texts{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX", "a3 UID SEARCH ALL", "a4 IDLE",
			"DONE", "a5 UID SEARCH ALL", "a6 IDLE"}));
	EXPECT_EQ(server.connections(), 1);
	EXPECT_EQ(record->totalCount, 3);
	EXPECT_EQ(record->newCount, 1);
}

// A server that gives a new UIDVALIDITY at every session: the first change
// announces every message, a change at the next check too announces only
// the growth of the total (and the result says so); a UIDVALIDITY that
// holds again counts by the UIDs, and a single change once more announces
// every message.
TEST(ImapCheck, AUidValidityThatChangesAtEveryCheck)
{
	pelk::test::Watchdog watchdog(60s);
	const struct {
		int validity;
		const char* uids;
		int exists;
		int32 newCount;
		bool byTotal;
	} checks[] = {
		{8, "1 2 3", 3, 3, false},
		{9, "1 2 3 4", 4, 1, true},
		{10, "1 2 3", 3, 0, true},
		{10, "1 2 3 5", 4, 1, false},
		{11, "1 2 3 5", 4, 4, false},
	};
	S server({}, kImapPort);
	auto record = MakeServer(server.address(), kAbc);
	record->totalCount = 3;
	for (const auto& check : checks) {
		SCOPED_TRACE("UIDVALIDITY " + std::to_string(check.validity) + ", UIDs " + check.uids);
		server.setScript(kGreeting + kLogin + Examine(check.exists, check.validity)
			+ Search(check.uids) + kLogout);
		pelk::test::RunTick(record.get());
		EXPECT_EQ(record->newCount, check.newCount);
		EXPECT_EQ(record->totalCount, check.exists);
		std::string result = record->lastResult().String();
		std::string counts =
			": " + std::to_string(check.newCount) + " new of " + std::to_string(check.exists);
		std::string note = " (by the total: the server renumbers its messages)";
		EXPECT_EQ(result.substr(result.find(": ")), counts + (check.byTotal ? note : ""));
		EXPECT_EQ(pelk::test::Identifiers(record.get()).front(),
			"INBOX/" + std::to_string(check.validity) + ".1");
	}
}

// A server that talks on and on in IDLE, before its go-ahead or after
// it, ends the check once the round is past its bounds.
TEST(ImapIdle, ARoundPastTheBoundsEndsTheCheck)
{
	pelk::test::Watchdog watchdog(120s);
	const std::string flood = Megabytes(65);
	const std::vector<Script> rounds = {
		{S::receive(), S::send(flood), S::send("+ idling\r\n"), S::stall()},
		{S::receive(), S::send("+ idling\r\n"), S::send(flood), S::stall()},
	};
	for (const Script& round : rounds) {
		S server(kIdleGreeting + kIdleLogin + Examine(2, 7) + Search("1 2") + round, kImapPort);
		auto record = MakeServer(server.address(), {});
		pelk::test::CheckRun run = pelk::test::RunTick(record.get());

		EXPECT_EQ(run.statuses,
			(Texts{"Checking Mail", "Opening Socket", "Connecting to Server", "LOGIN",
				"Getting Message Count", "Waiting...", "**ERROR LISTING TOO LARGE**",
				"Closing Socket", "Waiting..."}));
		EXPECT_EQ(server.connections(), 1);
		EXPECT_EQ(record->totalCount, 2);
	}
}

}  // namespace
