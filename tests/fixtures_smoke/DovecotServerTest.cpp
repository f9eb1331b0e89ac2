/*
 * Holds raw POP3 and IMAP conversations with a Dovecot server and compares the replies with the
 * mail and users put in through the server object. Every test has a server of its own, built with
 * the fixture and started in the test body before mail is added. LineClient shows the protocol
 * line by line, while uidl() gives the message ids in mailbox order, for comparing the states
 * before and after a change.
 */
#include <DovecotServer.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <set>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// Needs a fresh connection, since the first line read is the greeting. A failed ASSERT leaves only
// this function, not the calling test.
void
LogIn(LineClient& client, const std::string& user, const std::string& password)
{
	ASSERT_EQ(client.readLine().substr(0, 3), "+OK");
	ASSERT_EQ(client.command("USER " + user).substr(0, 3), "+OK");
	ASSERT_EQ(client.command("PASS " + password).substr(0, 3), "+OK");
}

}  // namespace

class DovecotServerTest : public testing::Test {
protected:
	void SetUp() override { PELK_REQUIRE_DOVECOT(); }

	Watchdog fWatchdog{60s};
	DovecotServer fServer;
};

TEST_F(DovecotServerTest, AnswersStatAndUidlForAddedMessages)
{
	fServer.start();
	fServer.addMessages("test", 3);

	LineClient client(fServer.address(), 110);
	LogIn(client, "test", "secret");
	// The space after the 3 keeps a count such as 30 from matching; the size that follows is left
	// open.
	EXPECT_EQ(client.command("STAT").rfind("+OK 3 ", 0), 0u);
	ASSERT_EQ(client.command("UIDL").substr(0, 3), "+OK");
	std::vector<std::string> lines = client.readMultiline();
	ASSERT_EQ(lines.size(), 3u);
	std::set<std::string> ids;
	for (size_t i = 0; i < lines.size(); i++) {
		EXPECT_EQ(lines[i].rfind(std::to_string(i + 1) + " ", 0), 0u) << lines[i];
		ids.insert(lines[i].substr(lines[i].find(' ') + 1));
	}
	EXPECT_EQ(ids.size(), 3u);
	EXPECT_EQ(client.command("QUIT").substr(0, 3), "+OK");
}

TEST_F(DovecotServerTest, SurvivorsKeepTheirIdsWhenMailComesAndGoes)
{
	fServer.start();
	fServer.addMessages("test", 3);
	std::vector<std::string> before = fServer.uidl();
	ASSERT_EQ(before.size(), 3u);

	fServer.deleteMessage("test", 1);
	fServer.addMessages("test", 1);
	std::vector<std::string> after = fServer.uidl();

	ASSERT_EQ(after.size(), 3u);
	// With ids A, B, C, removing the first and adding one must give B, C, D: the survivors move up
	// with their ids, and A is not handed out again.
	EXPECT_EQ(after[0], before[1]);
	EXPECT_EQ(after[1], before[2]);
	EXPECT_NE(after[2], before[0]);
	EXPECT_EQ(fServer.messageNames("test").size(), 3u);
}

TEST_F(DovecotServerTest, RefusesWrongPasswordAndKeepsTheConnection)
{
	fServer.start();
	fServer.addUser("alice", "wonderland");

	LineClient client(fServer.address(), 110);
	ASSERT_EQ(client.readLine().substr(0, 3), "+OK");
	ASSERT_EQ(client.command("USER alice").substr(0, 3), "+OK");
	EXPECT_EQ(client.command("PASS wrong"), "-ERR [AUTH] Authentication failed.");
	// An answer at all shows that the connection survived; this one shows that STAT is still
	// unknown without a login.
	EXPECT_EQ(client.command("STAT"), "-ERR Unknown command.");

	LineClient second(fServer.address(), 110);
	LogIn(second, "alice", "wonderland");
	EXPECT_EQ(second.command("STAT"), "+OK 0 0");
}

TEST_F(DovecotServerTest, StopsAtOnceAndStartsAgainWithTheSameMail)
{
	fServer.start();
	fServer.addMessages("test", 2);
	std::vector<std::string> ids = fServer.uidl();
	std::string address = fServer.address();

	fServer.stop();
	EXPECT_FALSE(fServer.running());
	EXPECT_EQ(DovecotServer::processesIn(fServer.dir() + "/run"), std::vector<pid_t>{})
		<< "a process of the old server would race with the next start";
	EXPECT_THROW(LineClient(address, 110), std::runtime_error);

	fServer.start();
	EXPECT_EQ(fServer.address(), address);
	// Comparing the ids, not just their number, shows that the same messages outlast the stop.
	EXPECT_EQ(fServer.uidl(), ids);
}

TEST_F(DovecotServerTest, ServersRunSideBySideOnTheirOwnAddresses)
{
	DovecotServer other;
	fServer.start();
	other.start();
	other.addMessages("test", 1);

	EXPECT_NE(fServer.address(), other.address());
	EXPECT_TRUE(fServer.uidl().empty());
	EXPECT_EQ(other.uidl().size(), 1u);
}

TEST_F(DovecotServerTest, ServesImapBesidePop3)
{
	PELK_REQUIRE_DOVECOT_IMAP();
	fServer.start();
	fServer.addMessages("test", 2);

	LineClient client(fServer.address(), DovecotServer::kImapPort);
	EXPECT_EQ(client.readLine().rfind("* OK ", 0), 0u);
	client.send("a1 LOGIN test secret");
	EXPECT_EQ(client.readLine().rfind("a1 OK ", 0), 0u);
	client.send("a2 EXAMINE INBOX");
	std::vector<std::string> replies;
	// Collects the untagged replies up to the line tagged a2, which ends the command and is not
	// kept itself.
	for (std::string line; (line = client.readLine()).rfind("a2 ", 0) != 0;)
		replies.push_back(line);
	EXPECT_NE(std::find(replies.begin(), replies.end(), "* 2 EXISTS"), replies.end());
}
