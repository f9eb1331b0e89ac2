// An IMAP mailbox that watches several folders, against a real Dovecot:
// Work, Lists/Rust (a level below Lists) and Entwürfe (sent in modified
// UTF-7). The counts are the folders' sums and the identifiers name their
// folder; a check after the first sends STATUS for every folder and EXAMINE
// only for those that changed (the server's own record of what it got); a
// folder the server does not have, or no longer has, is an error naming it
// while the others still count; new mail names its folder; and the
// identifiers a mailbox of the INBOX kept before folders still hold.
#include "CheckRun.h"
#include "HeaderCases.h"
#include "TestMailbox.h"

#include <DovecotServer.h>
#include <Watchdog.h>

#include <identifierCache.h>
#include <identifierList.h>
#include <pelkMailServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Texts = std::vector<std::string>;

const char kEntwuerfe[] = "Entw\xc3\xbcrfe";

class ImapFolders : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT_IMAP();
		fDovecot.start();
	}

	std::unique_ptr<pelkMailServer> MakeServer(const Texts& folders, bool preview = true)
	{
		auto server = pelk::test::TestMailbox{.protocol = 'IMAP', .preview = preview}.make(
			fDovecot.address());
		server->folders = folders;
		return server;
	}

	// What the server holds in these folders: their identifiers one folder
	// after another. Entwürfe goes as the server names it.
	Texts ServerIds(const Texts& folders)
	{
		Texts ids;
		for (const std::string& folder : folders) {
			std::string sent = folder == kEntwuerfe ? "Entw&APw-rfe" : folder;
			Texts more = fDovecot.imapIds("test", "secret", sent, folder);
			ids.insert(ids.end(), more.begin(), more.end());
		}
		return ids;
	}

	// The commands of those connections' lines with their tags cut off.
	static Texts Commands(const std::vector<Texts>& connections, const std::string& verb)
	{
		Texts commands;
		for (const Texts& lines : connections)
			for (const std::string& line : lines) {
				size_t space = line.find(' ');
				if (space != std::string::npos && line.compare(space + 1, verb.size(), verb) == 0)
					commands.push_back(line.substr(space + 1));
			}
		return commands;
	}

	pelk::test::DovecotServer fDovecot;
};

TEST_F(ImapFolders, SumsAndStatusOnlyChecksOfUnchangedFolders)
{
	pelk::test::Watchdog watchdog(90s);
	const Texts folders = {"INBOX", "Work", "Lists/Rust", kEntwuerfe};
	fDovecot.addMessages("test", 2);
	fDovecot.addMessages("test", 1, "Work");
	fDovecot.addMessages("test", 3, "Lists/Rust");
	fDovecot.addMessages("test", 1, kEntwuerfe);
	fDovecot.recordImap();
	auto server = MakeServer(folders);

	// The record is taken before the test's own sessions add to it.
	pelk::test::RunTickToIdle(server.get());
	std::vector<Texts> first = fDovecot.takeImapRecord();
	EXPECT_FALSE(server->lastCheckFailed()) << server->lastResult().String();
	EXPECT_EQ(server->newCount, 7);
	EXPECT_EQ(server->totalCount, 7);
	EXPECT_EQ(pelk::test::Identifiers(server.get()), ServerIds(folders));
	EXPECT_EQ(Commands(first, "STATUS"),
		(Texts{"STATUS INBOX (MESSAGES UIDNEXT UIDVALIDITY)",
			"STATUS Work (MESSAGES UIDNEXT UIDVALIDITY)",
			"STATUS Lists/Rust (MESSAGES UIDNEXT UIDVALIDITY)",
			"STATUS Entw&APw-rfe (MESSAGES UIDNEXT UIDVALIDITY)"}));
	// Every folder is examined once; the INBOX again to wait in IDLE.
	EXPECT_EQ(Commands(first, "EXAMINE"),
		(Texts{"EXAMINE INBOX", "EXAMINE Work", "EXAMINE Lists/Rust", "EXAMINE Entw&APw-rfe",
			"EXAMINE INBOX"}));

	// Mail sorted into Lists/Rust: the next check examines that folder only.
	fDovecot.addMessages("test", 1, "Lists/Rust");
	fDovecot.takeImapRecord();
	pelk::test::RunTickToIdle(server.get());
	std::vector<Texts> second = fDovecot.takeImapRecord();
	EXPECT_EQ(server->newCount, 1);
	EXPECT_EQ(server->totalCount, 8);
	EXPECT_EQ(pelk::test::Identifiers(server.get()), ServerIds(folders));
	EXPECT_EQ(Commands(second, "STATUS").size(), 4u);
	EXPECT_EQ(Commands(second, "EXAMINE"), (Texts{"EXAMINE Lists/Rust", "EXAMINE INBOX"}));
	EXPECT_EQ(pelk::test::PreviewLines(*server),
		Texts{"sender@example.org \xE2\x80\x94 Test message 6 in Lists/Rust (Lists/Rust)"});
	std::string result = server->lastResult().String();
	EXPECT_EQ(result.substr(result.find(':', 11)),
		": 1 new of 8 \xE2\x80\x94 sender@example.org: Test message 6 in Lists/Rust (Lists/Rust)");

	// Nothing changed: STATUS alone, and the INBOX for IDLE.
	fDovecot.takeImapRecord();
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(server->newCount, 0);
	EXPECT_EQ(server->totalCount, 8);
	EXPECT_EQ(Commands(fDovecot.takeImapRecord(), "EXAMINE"), Texts{"EXAMINE INBOX"});
}

// Where the server offers NOTIFY, the one connection waiting in IDLE hears
// of mail sorted into any folder and counts it at once; without NOTIFY
// only the first folder is watched, the others counted at the next check.
TEST_F(ImapFolders, NotifyWatchesEveryFolderOnTheOneConnection)
{
	pelk::test::Watchdog watchdog(90s);
	const Texts folders = {"INBOX", "Work", "Lists/Rust"};
	for (bool notify : {true, false}) {
		SCOPED_TRACE(notify ? "NOTIFY" : "without NOTIFY");
		if (!notify) {
			fDovecot.withoutNotify();
			fDovecot.stop();
			fDovecot.start(fDovecot.address());
		}
		fDovecot.addMessages("test", 1, "Work");
		fDovecot.addMessages("test", 1, "Lists/Rust");
		auto server = MakeServer(folders);
		pelk::test::RunTickToIdle(server.get());
		int32 total = server->totalCount;
		fDovecot.recordImap();
		fDovecot.takeImapRecord();
		if (notify) {
			// Delivered while the check waits in IDLE; the tick ends once the
			// row shows it.
			pelk::test::RunTickToIdle(
				server.get(), [&] { fDovecot.addMessages("test", 1, "Lists/Rust"); }, total + 1);
		} else {
			fDovecot.addMessages("test", 1, "Lists/Rust");
			pelk::test::RunTickToIdle(server.get());
		}
		EXPECT_EQ(server->totalCount, total + 1);
		EXPECT_EQ(server->newCount, 1);
		std::vector<Texts> sent = fDovecot.takeImapRecord();
		EXPECT_EQ(sent.size(), 1u) << "one connection";
		EXPECT_EQ(Commands(sent, "NOTIFY"),
			notify ? Texts{"NOTIFY SET (selected (MessageNew MessageExpunge)) (mailboxes (INBOX "
						   "Work Lists/Rust) (MessageNew MessageExpunge FlagChange))"}
				   : Texts{});
	}
}

// Without previews the last result and the notification say where the
// new mail is.
TEST_F(ImapFolders, NewMailOutsideTheInboxNamesItsFolder)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 1);
	fDovecot.addMessages("test", 1, "Work");
	auto server = MakeServer({"INBOX", "Work"}, false);
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(server->newInFolders, "1 new in INBOX, 1 new in Work");

	fDovecot.addMessages("test", 2, "Work");
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(server->newCount, 2);
	EXPECT_EQ(server->newInFolders, "2 new in Work");
	std::string result = server->lastResult().String();
	EXPECT_EQ(result.substr(result.find(':', 11)), ": 2 new of 4 (2 new in Work)");

	// New mail in the INBOX alone is told as ever.
	fDovecot.addMessages("test", 1);
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(server->newCount, 1);
	EXPECT_EQ(server->newInFolders, "");
}

// With "Keep mail new until seen", a message read elsewhere in one of the
// folders leaves the count at the next check (its folder's unread count
// changed its status), and an unchanged folder keeps its unread mail.
TEST_F(ImapFolders, MailReadElsewhereInAFolderLeavesTheKeptCount)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 1);
	fDovecot.addMessages("test", 2, "Work");
	auto server = MakeServer({"INBOX", "Work"}, false);
	server->keepNew = true;
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(pelk::test::Cells(server.get())[1], "3");

	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(pelk::test::Cells(server.get())[1], "3");

	fDovecot.markSeenIn("Work", 1);
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(pelk::test::Cells(server.get())[1], "2");
	EXPECT_EQ(server->unseen.count(), 2);
}

// A folder the server does not have, and one renamed away between two
// checks: the row's error names it, the other folders count.
TEST_F(ImapFolders, AMissingOrRenamedFolderIsAnErrorNamingIt)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 2);
	fDovecot.addMessages("test", 1, "Work");
	fDovecot.addMessages("test", 3, "Lists/Rust");

	auto missing = MakeServer({"INBOX", "Nope", "Work"});
	pelk::test::RunTickToIdle(missing.get());
	EXPECT_TRUE(missing->lastCheckFailed());
	EXPECT_NE(std::string(missing->lastResult().String())
				  .find("**ERROR Folder \"Nope\": Mailbox doesn't exist: Nope"),
		std::string::npos)
		<< missing->lastResult().String();
	EXPECT_EQ(missing->totalCount, 3);
	EXPECT_EQ(pelk::test::Identifiers(missing.get()), ServerIds({"INBOX", "Work"}));

	auto renamed = MakeServer({"Work", "Lists/Rust"});
	pelk::test::RunTickToIdle(renamed.get());
	EXPECT_FALSE(renamed->lastCheckFailed()) << renamed->lastResult().String();
	EXPECT_EQ(renamed->totalCount, 4);
	fDovecot.renameFolder("test", "Work", "Archive");
	pelk::test::RunTickToIdle(renamed.get());
	EXPECT_TRUE(renamed->lastCheckFailed());
	EXPECT_NE(std::string(renamed->lastResult().String()).find("**ERROR Folder \"Work\": "),
		std::string::npos)
		<< renamed->lastResult().String();
	EXPECT_EQ(renamed->totalCount, 3);
	EXPECT_EQ(renamed->newCount, 0);
	EXPECT_EQ(pelk::test::Identifiers(renamed.get()), ServerIds({"Lists/Rust"}));
}

// A mailbox of the INBOX whose cache was written before folders
// ("UIDVALIDITY.UID"): after the upgrade no message is new again.
TEST_F(ImapFolders, ACacheFromBeforeFoldersStillHolds)
{
	pelk::test::Watchdog watchdog(60s);
	fDovecot.addMessages("test", 3);
	auto server = MakeServer({});
	identifierList old;
	for (const std::string& id : fDovecot.imapIds())
		old.append(BString(id.substr(id.find('/') + 1).c_str()));
	ASSERT_EQ(
		identifierCache::write(server->cacheName(), identifierCache::format(old, identifierList())),
		B_OK);
	identifierList cached, unseen;
	identifierCache::read(server->cacheName(), &cached, &unseen);
	ASSERT_EQ(cached.count(), 3);
	server->locker.Lock();
	server->startAfresh(&cached, &unseen);
	server->locker.Unlock();

	fDovecot.addMessages("test", 1);
	pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(server->newCount, 1);
	EXPECT_EQ(server->totalCount, 4);
	EXPECT_EQ(pelk::test::Identifiers(server.get()), fDovecot.imapIds());
	identifierCache::remove(server->cacheName());
}

}  // namespace
