// Checks that sign in with an access token, against a real Dovecot that
// checks tokens at the real test provider (passdb oauth2, introspection):
// the token command, a browser sign-in's refresh token from the keyring
// renewed into an access token, a token the server refuses renewed once
// (the check then goes on and counts; refused again, it ends), a
// revoked sign-in, a server that offers no OAuth2, and never a token in
// the clear nor in a status or the trace.
#include "CheckRun.h"

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <OidcServer.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <pelkMailServer.h>
#include <signInToken.h>

#include <OAuthProvider.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

namespace {

const Texts kBefore = {"Checking Mail", "Opening Socket", "Connecting to Server",
	"Securing Connection"};
const Texts kAfter = {"Closing Socket", "Waiting..."};

Texts
Join(std::initializer_list<Texts> parts)
{
	Texts all;
	for (const Texts& part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

class MailSignIn : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_OAUTH_PROVIDER();
		PELK_REQUIRE_DOVECOT_IMAP();
		fDovecot.start();
		fDovecot.addMessages("test", 3);
		// Access tokens that outlive the renewal margin (60 s).
		fProvider = std::make_unique<pelk::test::OidcServer>(120);
		fTls = std::make_unique<pelk::test::DovecotTls>(fDovecot,
			fProvider->dovecotConfig(fDovecot.dir()));
		fProvider->useAsBrowser();
	}

	void TearDown() override
	{
		if (fProvider)
			signInToken::refreshTokens().RemovePassword(fDovecot.address().c_str(), "test");
	}

	BOAuthTokens SignIn()
	{
		BOAuthProvider provider(fProvider->issuer().c_str(), "pelk", "", "openid");
		BOAuthTokens tokens;
		EXPECT_EQ(provider.SignIn(&tokens), B_OK) << provider.ErrorText();
		return tokens;
	}

	std::unique_ptr<pelkMailServer> Mailbox(int32 protocol, const char* signIn,
		const char* security = "tls")
	{
		auto server = std::make_unique<pelkMailServer>();
		server->hostName = fDovecot.address().c_str();
		server->userName = "test";
		server->protocol = protocol;
		server->interval = 1;
		server->security = security;
		server->signIn = signIn;
		server->oauthIssuer = fProvider->issuer().c_str();
		server->oauthClient = "pelk";
		server->oauthScopes = "openid";
		return server;
	}

	// A check that ends (IMAP: once it waits in IDLE).
	pelk::test::CheckRun Check(pelkMailServer* server)
	{
		return server->protocol == 'IMAP' ? pelk::test::RunTickToIdle(server)
										  : pelk::test::RunTick(server);
	}

	// The refresh token the keyring holds for the record's login now.
	static std::string held(pelkMailServer* server)
	{
		BString token;
		signInToken::refreshTokens().GetPassword(server->hostName.String(), "test", &token);
		return token.String();
	}

	static bool Has(const pelk::test::CheckRun& run, const std::string& status)
	{
		return std::find(run.statuses.begin(), run.statuses.end(), status) != run.statuses.end();
	}

	void ExpectNoToken(const pelk::test::CheckRun& run, const std::string& token)
	{
		ASSERT_GT(token.size(), 10u);
		for (const std::string& line : run.lines)
			EXPECT_EQ(line.find(token), std::string::npos) << line;
	}

	pelk::test::Watchdog fWatchdog{180s};
	pelk::test::DovecotServer fDovecot;
	std::unique_ptr<pelk::test::OidcServer> fProvider;
	std::unique_ptr<pelk::test::DovecotTls> fTls;
	pelk::test::TempDir fDir{"pelk-sign-in"};
};

const Texts kImapSignedIn = {"LOGIN", "Getting Message Count", "Waiting...", "Closing Socket",
	"Waiting..."};
const Texts kPop3SignedIn = {"AUTH", "Getting Message Count", "Closing Socket", "Waiting..."};

}  // namespace

TEST_F(MailSignIn, TokenCommandSignsInOverImapAndPop3)
{
	std::string token = SignIn().accessToken.String();
	std::string file = fDir.str() + "/token";
	std::ofstream(file) << token << "\n";
	for (int32 protocol : {'IMAP', 'POP3'}) {
		for (const char* security : {"tls", "starttls"}) {
			SCOPED_TRACE(std::string(protocol == 'IMAP' ? "IMAP " : "POP3 ") + security);
			auto server = Mailbox(protocol, "command", security);
			server->tokenCommand = ("cat " + file).c_str();
			pelk::test::CheckRun run = Check(server.get());
			EXPECT_EQ(run.statuses,
				Join({kBefore, protocol == 'IMAP' ? kImapSignedIn : kPop3SignedIn}))
				<< fDovecot.log();
			EXPECT_EQ(server->totalCount, 3);
			ExpectNoToken(run, token);
		}
	}
}

TEST_F(MailSignIn, TokenCommandFailuresAndTheClear)
{
	struct {
		const char* command;
		const char* security;
		const char* error;
	} cases[] = {
		{"exit 1", "tls", "**ERROR TOKEN COMMAND FAILED (exit status 1)**"},
		{"true", "tls", "**ERROR TOKEN COMMAND FAILED (exit status 0, no token printed)**"},
		{"echo not-a-token", "tls", "**ERROR [AUTHENTICATIONFAILED] Authentication failed.**"},
		{"echo a-token", "none", "**ERROR OAUTH2 SIGN-IN NEEDS TLS OR STARTTLS**"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.command);
		auto server = Mailbox('IMAP', "command", c.security);
		server->tokenCommand = c.command;
		pelk::test::CheckRun run = pelk::test::RunTick(server.get());
		EXPECT_TRUE(Has(run, c.error)) << testing::PrintToString(run.statuses);
	}
}

TEST_F(MailSignIn, BrowserSignInRenewsItsTokenFromTheKeyring)
{
	BOAuthTokens tokens = SignIn();
	const char* host = fDovecot.address().c_str();
	ASSERT_EQ(signInToken::refreshTokens().SetPassword(host, "test", tokens.refreshToken.String()),
		B_OK);
	for (int32 protocol : {'IMAP', 'POP3'}) {
		SCOPED_TRACE(protocol == 'IMAP' ? "IMAP" : "POP3");
		auto server = Mailbox(protocol, "browser");
		pelk::test::CheckRun first = Check(server.get());
		const Texts& signedIn = protocol == 'IMAP' ? kImapSignedIn : kPop3SignedIn;
		EXPECT_EQ(first.statuses, Join({kBefore, {"Renewing Sign-In"}, signedIn}))
			<< fDovecot.log();
		EXPECT_EQ(server->totalCount, 3);
		// The access token lives 120 s: the next check signs in with it.
		pelk::test::CheckRun second = Check(server.get());
		EXPECT_EQ(second.statuses, Join({kBefore, signedIn}));
		ExpectNoToken(first, tokens.refreshToken.String());
		ExpectNoToken(first, tokens.accessToken.String());
		// Nor does the settings file get either, in any of the record's items.
		BMessage saved('SvSr');
		server->saveToMessage(&saved);
		std::string bytes(saved.FlattenedSize(), '\0');
		ASSERT_EQ(saved.Flatten(bytes.data(), bytes.size()), B_OK);
		EXPECT_EQ(bytes.find(tokens.refreshToken.String()), std::string::npos);
		EXPECT_EQ(bytes.find(held(server.get())), std::string::npos);
		EXPECT_NE(bytes.find("browser"), std::string::npos);
	}
	// The provider gives a new refresh token with each renewal; the
	// keyring holds the latest.
	BString held;
	ASSERT_EQ(signInToken::refreshTokens().GetPassword(host, "test", &held), B_OK);
	EXPECT_NE(held, tokens.refreshToken);
}

TEST_F(MailSignIn, IdleSignsInAgainBeforeTheTokenEnds)
{
	// Tokens of 63 s: a session renews 60 s before, 3 s after it signed in.
	fProvider.reset();
	fTls.reset();
	fProvider = std::make_unique<pelk::test::OidcServer>(63);
	fTls = std::make_unique<pelk::test::DovecotTls>(fDovecot,
		fProvider->dovecotConfig(fDovecot.dir()));
	fProvider->useAsBrowser();
	const char* host = fDovecot.address().c_str();
	signInToken::refreshTokens().SetPassword(host, "test", SignIn().refreshToken.String());
	auto server = Mailbox('IMAP', "browser");

	// Each renewal brings a new refresh token into the keyring.
	auto held = [&] {
		BString token;
		signInToken::refreshTokens().GetPassword(host, "test", &token);
		return std::string(token.String());
	};
	std::string before = held();
	int renewals = 0;
	pelk::test::CheckRun run = pelk::test::RunTickToIdle(
		server.get(),
		[&] {
			for (std::string last = held(); renewals < 2; std::this_thread::sleep_for(50ms)) {
				if (held() != last) {
					last = held();
					renewals++;
				}
			}
		},
		3);
	EXPECT_NE(held(), before);
	EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "LOGIN"), 3)
		<< testing::PrintToString(run.statuses);
	EXPECT_EQ(server->totalCount, 3);
}

TEST_F(MailSignIn, RevokedOrMissingSignInAsksToSignInAgain)
{
	auto server = Mailbox('IMAP', "browser");
	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_TRUE(Has(run, "**ERROR NOT SIGNED IN: SIGN IN WITH THE BROWSER IN THE EDITOR**"))
		<< testing::PrintToString(run.statuses);

	BOAuthTokens tokens = SignIn();
	const char* host = fDovecot.address().c_str();
	signInToken::refreshTokens().SetPassword(host, "test", tokens.refreshToken.String());
	fProvider->revoke(tokens.refreshToken.String());
	run = pelk::test::RunTick(server.get());
	EXPECT_TRUE(Has(run, "**ERROR SIGN-IN EXPIRED: SIGN IN AGAIN**"))
		<< testing::PrintToString(run.statuses);
	EXPECT_FALSE(Has(run, "LOGIN"));
	EXPECT_NE(std::string(server->lastResult().String()).find("SIGN IN AGAIN"), std::string::npos)
		<< server->lastResult().String();
	// The refused refresh token is dropped: the next check asks for a sign-in.
	BString held;
	EXPECT_EQ(signInToken::refreshTokens().GetPassword(host, "test", &held), B_ENTRY_NOT_FOUND);
}

TEST_F(MailSignIn, ServerThatOffersNoOAuth2)
{
	pelk::test::DovecotServer passwordsOnly;
	passwordsOnly.start();
	pelk::test::DovecotTls tls(passwordsOnly);
	std::string file = fDir.str() + "/token";
	std::ofstream(file) << SignIn().accessToken.String() << "\n";
	for (int32 protocol : {'IMAP', 'POP3'}) {
		auto server = Mailbox(protocol, "command");
		server->hostName = passwordsOnly.address().c_str();
		server->tokenCommand = ("cat " + file).c_str();
		pelk::test::CheckRun run = pelk::test::RunTick(server.get());
		EXPECT_TRUE(Has(run, "**ERROR SERVER OFFERS NO OAUTH2 SIGN-IN**"))
			<< testing::PrintToString(run.statuses);
	}
}

// The provider ends the access token Pelk holds for 120 s more: the server
// refuses it, Pelk renews it once and the check goes on and counts.
TEST_F(MailSignIn, ARefusedTokenIsRenewedOnceAndTheCheckGoesOn)
{
	const char* host = fDovecot.address().c_str();
	signInToken::refreshTokens().SetPassword(host, "test", SignIn().refreshToken.String());
	int32 total = 3;
	for (int32 protocol : {'IMAP', 'POP3'}) {
		SCOPED_TRACE(protocol == 'IMAP' ? "IMAP" : "POP3");
		auto server = Mailbox(protocol, "browser");
		Check(server.get());
		ASSERT_EQ(server->totalCount, total) << fDovecot.log();
		fProvider->endAccessTokens();
		fDovecot.addMessages("test", 1);
		total++;
		pelk::test::CheckRun run = Check(server.get());
		const char* signInStep = protocol == 'IMAP' ? "LOGIN" : "AUTH";
		const Texts& signedIn = protocol == 'IMAP' ? kImapSignedIn : kPop3SignedIn;
		std::string refusal = protocol == 'IMAP'
			? "**ERROR [AUTHENTICATIONFAILED] Authentication failed.**"
			: "**ERROR -ERR [AUTH] Authentication failed.**";
		EXPECT_EQ(run.statuses,
			Join({kBefore, {signInStep, refusal, "Closing Socket"},
				{kBefore.begin() + 1, kBefore.end()}, {"Renewing Sign-In"}, signedIn}))
			<< fDovecot.log();
		EXPECT_EQ(server->totalCount, total);
		EXPECT_EQ(std::string(server->lastResult().String()).find("ERROR"), std::string::npos)
			<< server->lastResult().String();
	}
}

// Tokens for another login: the server refuses the renewed one as well,
// and the check ends with its refusal instead of asking the provider again.
TEST_F(MailSignIn, ATokenRefusedAfterItsRenewalEndsTheCheck)
{
	fProvider->useAsBrowser("someone-else");
	signInToken::refreshTokens().SetPassword(fDovecot.address().c_str(), "test",
		SignIn().refreshToken.String());
	auto server = Mailbox('IMAP', "browser");
	pelk::test::CheckRun run = pelk::test::RunTick(server.get());
	EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "Renewing Sign-In"), 2)
		<< testing::PrintToString(run.statuses);
	EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "LOGIN"), 2);
	EXPECT_EQ(run.statuses.back(), "Waiting...");
	EXPECT_NE(std::string(server->lastResult().String()).find("Authentication failed"),
		std::string::npos)
		<< server->lastResult().String();
}
