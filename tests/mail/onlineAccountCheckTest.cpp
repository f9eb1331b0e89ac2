// A mailbox that signs in with one of the desktop's online accounts,
// against the real goa-daemon (on with-keyring.sh's private bus, its
// password in gnome-keyring) and a Dovecot with TLS: checked and counted
// with the account's password (none kept by the record); the password
// changed on the server (the server's refusal, one login only) and then in
// the account too (counted again); the account removed and the service
// restarted ("ONLINE ACCOUNT NOT FOUND", the row kept); a Google
// account's access token taken by Dovecot through the test provider, on
// the test's address and at imap.gmail.com.
#include "CheckRun.h"

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <GoaDaemon.h>
#include <OidcServer.h>
#include <ScriptedServer.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <LayerOnlineAccounts.h>
#include <OAuthProvider.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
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

// A Google account of the service whose stored access token has not
// expired (the service gives it without reaching Google), the token issued
// by the test provider, at which Dovecot (passdb oauth2) checks it.
class GoogleAccount : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_OAUTH_PROVIDER();
		PELK_REQUIRE_DOVECOT_IMAP();
		if (!pelk::test::GoaDaemon::installed())
			GTEST_SKIP() << "gnome-online-accounts is not installed";
		fDovecot.start();
		fDovecot.addMessages("test", 3);
		fProvider = std::make_unique<pelk::test::OidcServer>(600);
		fTls = std::make_unique<pelk::test::DovecotTls>(fDovecot,
			fProvider->dovecotConfig(fDovecot.dir()));
		fProvider->useAsBrowser();
		BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk", "", "openid");
		BOAuthTokens tokens;
		ASSERT_EQ(signIn.SignIn(&tokens), B_OK) << signIn.ErrorText();
		fToken = tokens.accessToken.String();
		ASSERT_GT(fToken.size(), 10u);
		fGoa.addGoogleAccount("account_g", "test@gmail.com");
		fGoa.setAccessToken("account_g", fToken, 3600);
		fGoa.start();
	}

	pelk::test::Watchdog fWatchdog{120s};
	pelk::test::DovecotServer fDovecot;
	std::unique_ptr<pelk::test::OidcServer> fProvider;
	std::unique_ptr<pelk::test::DovecotTls> fTls;
	pelk::test::GoaDaemon fGoa;
	std::string fToken;
};

// The mailbox of a Google account, on HOST ("imap.gmail.com" when empty).
std::unique_ptr<pelkMailServer>
GoogleMailbox(const std::string& host)
{
	auto server = std::make_unique<pelkMailServer>();
	server->hostName = host.empty() ? "imap.gmail.com" : host.c_str();
	server->userName = "test";
	server->protocol = 'IMAP';
	server->security = "tls";
	server->account = "account_g";
	server->interval = 1;
	return server;
}

// The check signs in with the account's token (OAUTHBEARER or XOAUTH2),
// which is in no status or trace line; over a connection in the clear the
// token is not sent at all.
TEST_F(GoogleAccount, SignsInWithItsAccessToken)
{
	auto server = GoogleMailbox(fDovecot.address());
	pelk::test::CheckRun run = pelk::test::RunTickToIdle(server.get());
	EXPECT_EQ(run.statuses, kCounted) << fDovecot.log();
	EXPECT_EQ(server->totalCount, 3);
	EXPECT_FALSE(server->lastCheckFailed());
	EXPECT_TRUE(server->password.IsEmpty());
	for (const std::string& line : run.lines)
		EXPECT_EQ(line.find(fToken), std::string::npos) << line;

	server->security = "none";
	pelk::test::CheckRun clear = pelk::test::RunTick(server.get());
	EXPECT_NE(std::find(clear.statuses.begin(), clear.statuses.end(),
				  "**ERROR OAUTH2 SIGN-IN NEEDS TLS OR STARTTLS**"),
		clear.statuses.end());
	EXPECT_EQ(std::count(clear.statuses.begin(), clear.statuses.end(), "LOGIN"), 0);
	EXPECT_TRUE(server->lastCheckFailed());
}

const char kHostsMark[] = "# pelk: imap.gmail.com is the test's Dovecot";

// As the editor fills it in from the account: imap.gmail.com, IMAPS (993).
// The name points at the test's Dovecot (with a certificate for it from
// the test CA) through an /etc/hosts of the test's own, bind-mounted in a
// mount namespace of a child process (this program again, running only
// AtImapGmailComInner).
TEST_F(GoogleAccount, AtImapGmailCom)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root for unshare -m";
	LayerOnlineAccount account;
	ASSERT_EQ(LayerOnlineAccounts::Find("account_g", &account), B_OK);
	ASSERT_STREQ(account.imapHost.String(), "imap.gmail.com");
	ASSERT_TRUE(account.imapUseSsl);
	fTls->use("gmail");
	char self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
	pelk::test::TempDir dir("pelk-gmail-hosts");
	std::string hosts = dir.str() + "/hosts";
	std::ofstream(hosts) << kHostsMark << "\n127.0.0.1 localhost\n"
						 << fDovecot.address() << " imap.gmail.com\n";
	pelk::test::CommandResult result = pelk::test::runCommand(
		{"unshare", "-m", "--", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"", hosts,
			self, "--gtest_filter=OnlineAccountCheck.AtImapGmailComInner"});
	EXPECT_EQ(result.status, 0) << result.output << fDovecot.log();
	EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(OnlineAccountCheck, AtImapGmailComInner)
{
	std::ifstream file("/etc/hosts");
	std::string text((std::istreambuf_iterator<char>(file)), {});
	if (text.find(kHostsMark) == std::string::npos)
		GTEST_SKIP() << "runs inside GoogleAccount.AtImapGmailCom";
	auto server = GoogleMailbox("");
	EXPECT_EQ(pelk::test::RunTickToIdle(server.get()).statuses, kCounted);
	EXPECT_EQ(server->totalCount, 3);
	EXPECT_FALSE(server->lastCheckFailed());
}

}  // namespace
