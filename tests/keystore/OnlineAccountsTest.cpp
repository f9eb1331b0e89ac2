// The online accounts client against the real goa-daemon on the private
// session bus of with-keyring.sh: no service, the accounts it lists (mail
// off or not IMAP left out), the password it keeps in the keyring, a
// refused credentials check, an account gone after a restart, an OAuth2
// account's access token.
#include <LayerOnlineAccounts.h>

#include "GoaDaemon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pelk::test::GoaDaemon;
using pelk::test::GoaImapAccount;

#define REQUIRE_GOA()                                                                              \
	if (!GoaDaemon::installed())                                                                   \
	GTEST_SKIP() << "gnome-online-accounts is not installed"

TEST(OnlineAccounts, NoServiceOnTheBus)
{
	std::vector<LayerOnlineAccount> accounts(1);
	EXPECT_EQ(LayerOnlineAccounts::List(&accounts), B_NAME_NOT_FOUND);
	EXPECT_TRUE(accounts.empty());
	LayerOnlineAccount account;
	EXPECT_EQ(LayerOnlineAccounts::Find("account_1", &account), B_NAME_NOT_FOUND);
}

TEST(OnlineAccounts, ListsMailAccountsAndTheirPasswords)
{
	REQUIRE_GOA();
	GoaDaemon goa;
	goa.addImapAccount({"account_1", "laura@example.org", "127.80.0.250", "laura", true, false});
	goa.addImapAccount({"account_2", "tom@example.org", "127.80.0.251:1143", "tom", false, true});
	goa.addImapAccount({"account_3", "off@example.org", "127.80.0.252", "off", true, false, false});
	goa.setPassword("account_1", "it's \\ secret");
	goa.start();

	std::vector<LayerOnlineAccount> accounts;
	ASSERT_EQ(LayerOnlineAccounts::List(&accounts), B_OK);
	ASSERT_EQ(accounts.size(), 2u);
	const LayerOnlineAccount& laura = accounts[0].id == "account_1" ? accounts[0] : accounts[1];
	const LayerOnlineAccount& tom = accounts[0].id == "account_1" ? accounts[1] : accounts[0];
	EXPECT_STREQ(laura.Label().String(), "laura@example.org (IMAP and SMTP)");
	EXPECT_STREQ(laura.imapHost.String(), "127.80.0.250");
	EXPECT_STREQ(laura.imapUserName.String(), "laura");
	EXPECT_TRUE(laura.imapUseSsl);
	EXPECT_FALSE(laura.imapUseTls);
	EXPECT_FALSE(laura.oauth2);
	EXPECT_STREQ(tom.id.String(), "account_2");
	EXPECT_STREQ(tom.imapHost.String(), "127.80.0.251:1143");
	EXPECT_FALSE(tom.imapUseSsl);
	EXPECT_TRUE(tom.imapUseTls);

	BString secret, error;
	EXPECT_EQ(LayerOnlineAccounts::GetSecret(laura, &secret, &error), B_OK) << error.String();
	EXPECT_STREQ(secret.String(), "it's \\ secret");
	// No password stored for it: the service's own message.
	EXPECT_EQ(LayerOnlineAccounts::GetSecret(tom, &secret, &error), B_ERROR);
	EXPECT_FALSE(error.IsEmpty());

	LayerOnlineAccount found;
	EXPECT_EQ(LayerOnlineAccounts::Find("account_3", &found), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(LayerOnlineAccounts::Find("account_9", &found), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(LayerOnlineAccounts::Find("account_2", &found), B_OK);
	EXPECT_STREQ(found.imapUserName.String(), "tom");

	// The service checks the login itself; nothing listens there.
	error = "";
	EXPECT_EQ(LayerOnlineAccounts::EnsureCredentials(laura, &error), B_ERROR);
	EXPECT_FALSE(error.IsEmpty());

	goa.removeAccount("account_2");
	goa.restart();
	EXPECT_EQ(LayerOnlineAccounts::Find("account_2", &found), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(LayerOnlineAccounts::Find("account_1", &found), B_OK);
}

// A Google account whose stored access token has not expired: goa-daemon
// gives it without reaching Google.
TEST(OnlineAccounts, OAuth2AccountGivesItsAccessToken)
{
	REQUIRE_GOA();
	GoaDaemon goa;
	goa.addGoogleAccount("account_g", "laura@gmail.com");
	goa.setAccessToken("account_g", "token-1", 3600);
	goa.start();

	LayerOnlineAccount google;
	ASSERT_EQ(LayerOnlineAccounts::Find("account_g", &google), B_OK);
	EXPECT_TRUE(google.oauth2);
	EXPECT_STREQ(google.Label().String(), "laura@gmail.com (Google)");
	EXPECT_STREQ(google.imapHost.String(), "imap.gmail.com");
	EXPECT_STREQ(google.imapUserName.String(), "laura@gmail.com");
	EXPECT_TRUE(google.imapUseSsl);
	BString token, error;
	EXPECT_EQ(LayerOnlineAccounts::GetSecret(google, &token, &error), B_OK) << error.String();
	EXPECT_STREQ(token.String(), "token-1");
}

}  // namespace
