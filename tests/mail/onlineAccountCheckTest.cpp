// A mailbox that signs in with one of the desktop's online accounts,
// against the real goa-daemon (on with-keyring.sh's private bus, its
// password in gnome-keyring) and a Dovecot with TLS: checked and counted
// with the account's password (none kept by the record); the password
// changed on the server (the server's refusal, one login only) and then in
// the account too (counted again); the account removed and the service
// restarted ("ONLINE ACCOUNT NOT FOUND", the row kept).
#include "CheckRun.h"

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <GoaDaemon.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

namespace {

const Texts kCounted = {"Checking Mail", "Opening Socket", "Connecting to Server",
	"Securing Connection", "Asking the online account", "LOGIN", "Getting Message Count",
	"Waiting...", "Closing Socket", "Waiting..."};

TEST(OnlineAccountCheck, PasswordAccountCheckedRefusedAndRemoved)
{
	PELK_REQUIRE_DOVECOT_IMAP();
	if (!pelk::test::GoaDaemon::installed())
		GTEST_SKIP() << "gnome-online-accounts is not installed";
	pelk::test::Watchdog watchdog(90s);
	pelk::test::DovecotServer dovecot;
	dovecot.start();
	dovecot.addUser("laura", "first");
	dovecot.addMessages("laura", 3);
	pelk::test::DovecotTls tls(dovecot);

	pelk::test::GoaDaemon goa;
	goa.addImapAccount({"account_1", "laura@example.org", dovecot.address(), "laura", true, false});
	goa.setPassword("account_1", "first");
	goa.start();

	auto server = std::make_unique<pelkMailServer>();
	server->hostName = dovecot.address().c_str();
	server->userName = "laura";
	server->protocol = 'IMAP';
	server->security = "tls";
	server->account = "account_1";
	server->interval = 1;

	EXPECT_EQ(pelk::test::RunTickToIdle(server.get()).statuses, kCounted);
	EXPECT_EQ(server->totalCount, 3);
	EXPECT_EQ(server->newCount, 3);
	EXPECT_FALSE(server->lastCheckFailed());
	EXPECT_TRUE(server->password.IsEmpty());

	// Changed on the server only: the service's own login check fails as
	// well, so Pelk does not try again and shows the server's text.
	dovecot.addUser("laura", "second");
	pelk::test::CheckRun refused = pelk::test::RunTick(server.get());
	EXPECT_EQ(std::count(refused.statuses.begin(), refused.statuses.end(), "LOGIN"), 1);
	EXPECT_NE(std::find(refused.statuses.begin(), refused.statuses.end(),
				  "**ERROR [AUTHENTICATIONFAILED] Authentication failed.**"),
		refused.statuses.end());
	EXPECT_TRUE(server->lastCheckFailed());
	EXPECT_EQ(server->totalCount, 3);
	for (const std::string& line : refused.lines)
		EXPECT_EQ(line.find("first"), std::string::npos) << line;

	// And in the account: asked afresh at the next check.
	goa.setPassword("account_1", "second");
	dovecot.addMessages("laura", 1);
	EXPECT_EQ(pelk::test::RunTickToIdle(server.get()).statuses, kCounted);
	EXPECT_EQ(server->totalCount, 4);
	EXPECT_EQ(server->newCount, 1);
	EXPECT_FALSE(server->lastCheckFailed());

	goa.removeAccount("account_1");
	goa.restart();
	pelk::test::CheckRun gone = pelk::test::RunTick(server.get());
	EXPECT_NE(
		std::find(gone.statuses.begin(), gone.statuses.end(), "**ERROR ONLINE ACCOUNT NOT FOUND**"),
		gone.statuses.end());
	EXPECT_EQ(std::count(gone.statuses.begin(), gone.statuses.end(), "LOGIN"), 0);
	EXPECT_TRUE(server->lastCheckFailed());
	EXPECT_STREQ(server->account.String(), "account_1");
	EXPECT_STREQ(server->hostName.String(), dovecot.address().c_str());
	EXPECT_EQ(server->totalCount, 4);
}

// Until the IMAP session speaks XOAUTH2 / OAUTHBEARER, an OAuth2 account's
// check says so and never sends its token in a LOGIN.
TEST(OnlineAccountCheck, OAuth2AccountIsRefusedClearly)
{
	PELK_REQUIRE_DOVECOT_IMAP();
	if (!pelk::test::GoaDaemon::installed())
		GTEST_SKIP() << "gnome-online-accounts is not installed";
	pelk::test::Watchdog watchdog(60s);
	pelk::test::DovecotServer dovecot;
	dovecot.start();
	pelk::test::DovecotTls tls(dovecot);
	pelk::test::GoaDaemon goa;
	goa.addGoogleAccount("account_g", "laura@gmail.com");
	goa.setAccessToken("account_g", "token-secret-1", 3600);
	goa.start();

	auto server = std::make_unique<pelkMailServer>();
	server->hostName = dovecot.address().c_str();
	server->userName = "laura@gmail.com";
	server->protocol = 'IMAP';
	server->security = "tls";
	server->account = "account_g";
	server->interval = 1;
	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_NE(std::find(run.statuses.begin(), run.statuses.end(),
				  "**ERROR ONLINE ACCOUNT SIGNS IN WITH OAUTH2, NOT SUPPORTED YET**"),
		run.statuses.end());
	EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "LOGIN"), 0);
	EXPECT_TRUE(server->lastCheckFailed());
	for (const std::string& line : run.lines)
		EXPECT_EQ(line.find("token-secret"), std::string::npos) << line;
}

}  // namespace
