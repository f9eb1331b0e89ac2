// "Keep mail new until seen" against a real Dovecot, POP3 and IMAP: with
// the choice on, the "New" cell counts what came since the user last
// looked, over further checks; with it off it is the count of each check,
// as before. On IMAP a message read by another mail program (Python's
// imaplib) leaves the count at the next check, and during IDLE at once. A
// restart keeps the count.
#include "CheckRun.h"
#include "TestMailbox.h"

#include <DovecotServer.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <identifierCache.h>
#include <pelkMailServer.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What happens before a check, and the cells after it.
struct Step {
	const char* what;
	int added;             // messages delivered
	int deleted;           // the first message deleted, when not 0
	bool looked;           // the user looks at the row (after the check)
	const char* shownOff;  // the "New" cell with the choice off
	const char* shownOn;   // and on
};

const Step kSteps[] = {
	{"two arrive", 2, 0, false, "2", "2"},
	{"nothing new", 0, 0, false, "0", "2"},
	{"one more", 1, 0, false, "1", "3"},
	{"the first one removed", 0, 1, false, "0", "2"},
	{"looked at", 0, 0, true, "0", "0"},
	{"nothing new after looking", 0, 0, false, "0", "0"},
	{"one more after looking", 1, 0, false, "1", "1"},
};

struct Choice {
	const char* name;
	int32 protocol;
	bool keepNew;
};

class KeepNewDovecot : public testing::TestWithParam<Choice> {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT_IMAP();
		setenv("XDG_CACHE_HOME", fCache.str().c_str(), 1);
		fDovecot.start();
	}

	std::unique_ptr<pelkMailServer> MakeServer(int32 protocol, bool keepNew)
	{
		return pelk::test::TestMailbox{.protocol = protocol, .keepNew = keepNew}.make(
			fDovecot.address());
	}

	static void Check(pelkMailServer* server)
	{
		if (server->protocol == 'IMAP')
			pelk::test::RunTickToIdle(server);
		else
			pelk::test::RunTick(server);
	}

	static std::string NewCell(pelkMailServer* server) { return pelk::test::Cells(server)[1]; }

	pelk::test::TempDir fCache{"pelk-keep-new-cache"};
	pelk::test::DovecotServer fDovecot;
};

TEST_P(KeepNewDovecot, TheNewCellOverChecks)
{
	const Choice& choice = GetParam();
	pelk::test::Watchdog watchdog(120s);
	auto server = MakeServer(choice.protocol, choice.keepNew);
	for (const Step& step : kSteps) {
		SCOPED_TRACE(step.what);
		if (step.added > 0)
			fDovecot.addMessages("test", step.added);
		if (step.deleted > 0)
			fDovecot.deleteMessage("test", step.deleted);
		Check(server.get());
		if (step.looked)
			server->markSeen();
		EXPECT_EQ(NewCell(server.get()), choice.keepNew ? step.shownOn : step.shownOff);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, KeepNewDovecot,
	testing::Values(Choice{"Pop3Off", 'POP3', false}, Choice{"Pop3On", 'POP3', true},
		Choice{"ImapOff", 'IMAP', false}, Choice{"ImapOn", 'IMAP', true}),
	[](const testing::TestParamInfo<Choice>& info) { return info.param.name; });

using KeepNewImap = KeepNewDovecot;

// Read elsewhere between two checks: the next check's UID SEARCH UNSEEN
// leaves it out. The check itself never marks anything read.
TEST_F(KeepNewImap, AMessageReadElsewhereLeavesAtTheNextCheck)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 3);
	auto server = MakeServer('IMAP', true);
	Check(server.get());
	EXPECT_EQ(NewCell(server.get()), "3");
	std::vector<std::string> files = fDovecot.maildirFiles("test");
	fDovecot.markSeen(2);
	Check(server.get());
	EXPECT_EQ(NewCell(server.get()), "2");
	EXPECT_EQ(server->newCount, 0);
	EXPECT_EQ(fDovecot.maildirFiles("test").size(), files.size());
	// A message read before it arrives in the count never joins.
	fDovecot.addMessages("test", 1);
	fDovecot.markSeen(4);
	Check(server.get());
	EXPECT_EQ(NewCell(server.get()), "2");
}

// While the check waits in IDLE, the server tells of the flag at once:
// the cell follows without a tick.
TEST_F(KeepNewImap, AMessageReadElsewhereDuringIdleLeavesAtOnce)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 2);
	auto server = MakeServer('IMAP', true);
	server->interval = 1000;  // no tick is due: only IDLE can tell
	server->tickCounter = 999;
	pelk::test::CheckRun run = pelk::test::RunTickToIdleUntil(
		server.get(), [&] { fDovecot.markSeen(1); }, [&] { return server->unseen.count() == 1; });
	EXPECT_EQ(run.statuses,
		(std::vector<std::string>{"Checking Mail", "Opening Socket", "Connecting to Server",
			"LOGIN", "Getting Message Count", "Waiting...", "Getting Message Count", "Waiting...",
			"Closing Socket", "Waiting..."}));
	EXPECT_EQ(NewCell(server.get()), "1");
}

// The count that was not seen comes back after a restart, read from the
// cache; a settings file without "keep_new" counts as before.
TEST_F(KeepNewDovecot, ARestartKeepsTheCountNotSeen)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 2);
	for (bool keepNew : {true, false}) {
		SCOPED_TRACE(keepNew ? "keep_new on" : "no keep_new");
		BMessage settings;
		settings.AddString("hostname", fDovecot.address().c_str());
		settings.AddString("username", "test");
		settings.AddString("password", "secret");
		settings.AddInt32("frequency", 1);
		if (keepNew)
			settings.AddBool("keep_new", true);
		pelkMailServer* first = new pelkMailServer(&settings, 0);
		Check(first);
		EXPECT_EQ(NewCell(first), "2");
		first->Release();

		pelkMailServer* second = new pelkMailServer(&settings, 0);
		EXPECT_EQ(NewCell(second), keepNew ? "2" : "0");
		Check(second);
		EXPECT_EQ(NewCell(second), keepNew ? "2" : "0");
		second->markSeen();
		second->Release();
		// What was seen stays seen at the next start, with no check after
		// the look.
		pelkMailServer* third = new pelkMailServer(&settings, 0);
		EXPECT_EQ(NewCell(third), "0");
		third->Release();
		identifierCache::remove(
			identifierCache::nameFor('POP3', fDovecot.address().c_str(), "test"));
	}
}

}  // namespace
