// A mailbox that signs in with one of the desktop's online accounts,
// against the real goa-daemon (on with-keyring.sh's private bus, its
// password in gnome-keyring) and a Dovecot with TLS: checked and counted
// with the account's password (none kept by the record); the password
// changed on the server (the server's refusal, one login only) and then in
// the account too (counted again); the account removed and the service
// restarted ("ONLINE ACCOUNT NOT FOUND", the row kept); an OAuth2
// account's access token taken by Dovecot through the test provider.
#include "CheckRun.h"

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <GoaDaemon.h>
#include <OidcServer.h>
#include <ScriptedServer.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <OAuthProvider.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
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
	// Restarted, so that it surely reads its passwd file afresh.
	dovecot.stop();
	dovecot.addUser("laura", "second");
	dovecot.start();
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

// A login refused while the account's credentials are good (the service's
// own login check passes): tried once more, on a new connection, and
// counted. A scripted server, since Dovecot never refuses a right password.
TEST(OnlineAccountCheck, RefusedOnceThenRenewedAndTriedAgain)
{
	if (!pelk::test::GoaDaemon::installed())
		GTEST_SKIP() << "gnome-online-accounts is not installed";
	pelk::test::Watchdog watchdog(60s);
	using S = pelk::test::ScriptedServer;
	// Both Pelk and the service ask for the capabilities first; the
	// service logs in only where AUTH=PLAIN is offered.
	const std::vector<S::Step> greeting = {S::reply("* OK ready"), S::receive(),
		S::reply("* CAPABILITY IMAP4rev1 AUTH=PLAIN"), S::tagged("OK done"), S::receive()};
	std::vector<S::Step> refusing = greeting, accepting = greeting;
	refusing.insert(refusing.end(),
		{S::hold(), S::tagged("NO [AUTHENTICATIONFAILED] Authentication failed."), S::receive()});
	accepting.insert(accepting.end(),
		{S::tagged("OK Logged in"), S::receive(), S::reply("* 2 EXISTS"),
			S::reply("* OK [UIDVALIDITY 7] ok"), S::tagged("OK done"), S::receive(),
			S::reply("* SEARCH 1 2"), S::tagged("OK done"), S::receive(), S::reply("* BYE bye"),
			S::tagged("OK done")});
	S server(accepting, 143);
	pelk::test::GoaDaemon goa;
	goa.addImapAccount(
		{"account_1", "laura@example.org", server.address() + ":143", "laura", false, false});
	goa.setPassword("account_1", "right");
	goa.start();
	// The service checks each account's login once it has started; that
	// one is let in before Pelk's check begins.
	for (int i = 0; i < 1000 && server.finished() < 1; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_GE(server.finished(), 1) << "the service did not check the account at its start";
	int before = server.connections();

	auto record = std::make_unique<pelkMailServer>();
	record->hostName = server.address().c_str();
	record->userName = "laura";
	record->protocol = 'IMAP';
	record->security = "none";
	record->account = "account_1";
	record->interval = 1;
	// Pelk's first login is refused; from the refusal on, every connection
	// (the service's check, then Pelk's second try) is let in.
	server.setScript(refusing);
	std::thread switcher([&server, &accepting] {
		while (!server.holding())
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		server.setScript(accepting);
		server.release();
	});
	pelk::test::CheckRun run = pelk::test::RunTick(record.get());
	switcher.join();
	EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "LOGIN"), 2);
	EXPECT_EQ(record->totalCount, 2);
	EXPECT_FALSE(record->lastCheckFailed());
	EXPECT_EQ(server.connections() - before, 3);
	std::vector<std::string> received = server.received();
	EXPECT_EQ(std::count(received.begin(), received.end(), "a2 LOGIN \"laura\" \"right\""), 2);
}

// An OAuth2 account (Google's kind) whose stored access token has not
// expired: the service gives it without reaching Google, and the check
// signs in with it (OAUTHBEARER or XOAUTH2) at a Dovecot that checks it at
// the test provider, which issued it. The token is in no status or trace
// line, and a token the server refuses ends the check with its text.
TEST(OnlineAccountCheck, OAuth2AccountSignsInWithItsAccessToken)
{
	PELK_REQUIRE_OAUTH_PROVIDER();
	PELK_REQUIRE_DOVECOT_IMAP();
	if (!pelk::test::GoaDaemon::installed())
		GTEST_SKIP() << "gnome-online-accounts is not installed";
	pelk::test::Watchdog watchdog(120s);
	pelk::test::DovecotServer dovecot;
	dovecot.start();
	dovecot.addMessages("test", 3);
	pelk::test::OidcServer provider(600);
	pelk::test::DovecotTls tls(dovecot, provider.dovecotConfig(dovecot.dir()));
	provider.useAsBrowser();
	BOAuthProvider signIn(provider.issuer().c_str(), "pelk", "", "openid");
	BOAuthTokens tokens;
	ASSERT_EQ(signIn.SignIn(&tokens), B_OK) << signIn.ErrorText();
	std::string token = tokens.accessToken.String();
	ASSERT_GT(token.size(), 10u);

	pelk::test::GoaDaemon goa;
	goa.addGoogleAccount("account_g", "test@gmail.com");
	goa.setAccessToken("account_g", token, 3600);
	goa.start();

	auto server = std::make_unique<pelkMailServer>();
	server->hostName = dovecot.address().c_str();
	server->userName = "test";
	server->protocol = 'IMAP';
	server->security = "tls";
	server->account = "account_g";
	server->interval = 1;
	pelk::test::CheckRun run = pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(run.statuses, kCounted) << dovecot.log();
	EXPECT_EQ(server->totalCount, 3);
	EXPECT_FALSE(server->lastCheckFailed());
	EXPECT_TRUE(server->password.IsEmpty());
	for (const std::string& line : run.lines)
		EXPECT_EQ(line.find(token), std::string::npos) << line;

	// Over a connection in the clear the token is not sent at all.
	server->security = "none";
	pelk::test::CheckRun clear = pelk::test::RunTick(server.get());
	EXPECT_NE(std::find(clear.statuses.begin(), clear.statuses.end(),
				  "**ERROR OAUTH2 SIGN-IN NEEDS TLS OR STARTTLS**"),
		clear.statuses.end());
	EXPECT_EQ(std::count(clear.statuses.begin(), clear.statuses.end(), "LOGIN"), 0);
	EXPECT_TRUE(server->lastCheckFailed());
}

}  // namespace
