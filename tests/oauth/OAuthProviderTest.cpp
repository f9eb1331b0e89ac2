// Signing in at the real test provider (tests/fixtures/oidc) through the
// browser stand-in, refreshing, and what the user meets when something is
// off: a revoked refresh token, an address that is not HTTPS, a provider
// nobody answers for, a certificate the system does not trust, a scope the
// provider refuses, no xdg-open, and a browser that never comes back.
#include <OAuthProvider.h>

#include <Command.h>
#include <OidcServer.h>
#include <OS.h>
#include <LoopbackAddress.h>
#include <Watchdog.h>

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// Polls DONE for up to 10 s.
bool
waitForCommand(const std::function<bool()>& done)
{
	// 200 tries with a pause of 50 ms make up the 10 s; the time done() itself takes comes on top.
	for (int tries = 0; tries < 200; tries++) {
		if (done())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return false;
}

}  // namespace

class OAuthSignInTest : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_OAUTH_PROVIDER();
		fProvider = std::make_unique<pelk::test::OidcServer>();
		fProvider->useAsBrowser();
	}

	// Runs cat anew at each call, so a failure message shows the log as it stands at that moment.
	std::string BrowserLog() const { return runCommand({"cat", fProvider->browserLog()}).output; }

	// Declared before fProvider and so destroyed after it: the watchdog still exists while the
	// provider is torn down.
	Watchdog fWatchdog{120s};
	// A pointer because the provider is built in SetUp, after the requirement macro, and not
	// together with the fixture.
	std::unique_ptr<pelk::test::OidcServer> fProvider;
};

TEST_F(OAuthSignInTest, SignInRefreshAndARevokedRefreshToken)
{
	// offline_access is the scope that asks for a refresh token, which the rest of this test
	// depends on.
	BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk", "", "openid offline_access");
	BOAuthTokens tokens;
	ASSERT_EQ(signIn.SignIn(&tokens), B_OK) << signIn.ErrorText() << "\n" << BrowserLog();
	EXPECT_GT(tokens.accessToken.Length(), 20);
	EXPECT_GT(tokens.refreshToken.Length(), 20);
	// The provider's access tokens live 30 s.
	EXPECT_NEAR((double)(tokens.expires - system_time()), 30e6, 5e6);
	EXPECT_NE(BrowserLog().find("Signed in"), std::string::npos) << BrowserLog();

	BOAuthTokens renewed;
	ASSERT_EQ(signIn.Refresh(tokens.refreshToken.String(), &renewed), B_OK) << signIn.ErrorText();
	EXPECT_GT(renewed.accessToken.Length(), 20);
	EXPECT_STRNE(renewed.accessToken.String(), tokens.accessToken.String());
	EXPECT_GT(renewed.refreshToken.Length(), 20);

	// Revokes the refresh token that came with the renewal and then presents that same one. The
	// refusal has to arrive as B_NOT_ALLOWED, distinct from the B_ERROR that failed sign-ins give
	// in the tests below.
	fProvider->revoke(renewed.refreshToken.String());
	BOAuthTokens refused;
	EXPECT_EQ(signIn.Refresh(renewed.refreshToken.String(), &refused), B_NOT_ALLOWED);
	EXPECT_NE(std::string(signIn.ErrorText()).find("invalid_grant"), std::string::npos)
		<< signIn.ErrorText();
	// The refresh token is a credential, so the text shown to the user must not repeat it.
	EXPECT_EQ(std::string(signIn.ErrorText()).find(renewed.refreshToken.String()),
		std::string::npos);
}

TEST_F(OAuthSignInTest, ClientWithASecret)
{
	BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk-desktop", "desktop-secret", "openid");
	BOAuthTokens tokens;
	ASSERT_EQ(signIn.SignIn(&tokens), B_OK) << signIn.ErrorText();
	// Same client with another secret. The provider's own code, invalid_client, must reach the
	// error text, while the status is plain B_ERROR.
	BOAuthProvider wrongSecret(fProvider->issuer().c_str(), "pelk-desktop", "guess", "openid");
	EXPECT_EQ(wrongSecret.SignIn(&tokens), B_ERROR);
	EXPECT_NE(std::string(wrongSecret.ErrorText()).find("invalid_client"), std::string::npos)
		<< wrongSecret.ErrorText();
}

TEST_F(OAuthSignInTest, ProvidersThatCannotBeUsed)
{
	// Each issuer fails for a different reason: the first by its scheme, the second because
	// nothing answers on port 8444, the third because what is found under /tenant names no
	// endpoints.
	std::string httpIssuer = "http://" + fProvider->address() + ":8443";
	std::string nowhere = "https://" + fProvider->address() + ":8444";
	struct {
		std::string issuer;
		const char* error;
	} cases[] = {
		{httpIssuer, "must begin with https://"},
		{nowhere, "cannot find the sign-in"},
		{fProvider->issuer() + "/tenant", "without the provider's endpoints"},
	};
	for (const auto& c : cases) {
		BOAuthProvider signIn(c.issuer.c_str(), "pelk", "", "openid");
		BOAuthTokens tokens;
		EXPECT_EQ(signIn.SignIn(&tokens), B_ERROR) << c.issuer;
		EXPECT_NE(std::string(signIn.ErrorText()).find(c.error), std::string::npos)
			<< c.issuer << ": " << signIn.ErrorText();
	}
}

TEST_F(OAuthSignInTest, CertificateCheckedAgainstSslCertFile)
{
	// Copied into a string because the pointer from getenv need not stay valid once the variable
	// is unset.
	std::string trusted = std::getenv("SSL_CERT_FILE");
	// The system's own store knows nothing of the test CA.
	unsetenv("SSL_CERT_FILE");
	BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk", "", "openid");
	BOAuthTokens tokens;
	EXPECT_EQ(signIn.SignIn(&tokens), B_ERROR);
	EXPECT_NE(std::string(signIn.ErrorText()).find("certificate"), std::string::npos)
		<< signIn.ErrorText();
	// Reached even when a check above fails, since EXPECT, unlike ASSERT, does not leave the
	// function. Later tests in this process need the variable again.
	setenv("SSL_CERT_FILE", trusted.c_str(), 1);
}

TEST_F(OAuthSignInTest, ProvidersRefusalIsShown)
{
	setenv("PELK_TEST_BROWSER_DOES", "deny", 1);
	BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk", "", "openid");
	BOAuthTokens tokens;
	EXPECT_EQ(signIn.SignIn(&tokens), B_ERROR);
	unsetenv("PELK_TEST_BROWSER_DOES");
	EXPECT_NE(std::string(signIn.ErrorText()).find("the provider refused"), std::string::npos)
		<< signIn.ErrorText() << "\n"
		<< BrowserLog();
}

TEST_F(OAuthSignInTest, NoBrowserToOpen)
{
	// With this PATH xdg-open cannot be found. The old value goes back straight after SignIn,
	// because the helpers run programs such as cat and curl by bare name.
	std::string path = std::getenv("PATH");
	setenv("PATH", "/nonexistent", 1);
	BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk", "", "openid");
	BOAuthTokens tokens;
	EXPECT_EQ(signIn.SignIn(&tokens), B_ERROR);
	setenv("PATH", path.c_str(), 1);
	EXPECT_NE(std::string(signIn.ErrorText()).find("xdg-open"), std::string::npos)
		<< signIn.ErrorText();
}

TEST_F(OAuthSignInTest, CancelWhileTheBrowserNeverComesBack)
{
	setenv("PELK_TEST_BROWSER_DOES", "nothing", 1);
	BOAuthProvider signIn(fProvider->issuer().c_str(), "pelk", "", "openid");
	// SignIn blocks, so it runs on a second thread while this one cancels it. signIn is declared
	// before the future, whose destructor waits for the task, so the object outlives the thread
	// that uses it.
	std::future<status_t> result = std::async(std::launch::async, [&] {
		BOAuthTokens tokens;
		return signIn.SignIn(&tokens);
	});
	// A timeout is the wanted result here: after 2 s the sign-in must still be waiting, or Cancel
	// would have nothing to interrupt.
	EXPECT_EQ(result.wait_for(2s), std::future_status::timeout);
	signIn.Cancel();
	ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
	EXPECT_EQ(result.get(), B_CANCELED);
	EXPECT_STREQ(signIn.ErrorText(), "the sign-in was cancelled");
	unsetenv("PELK_TEST_BROWSER_DOES");
	// Shows that the browser had been started, so the cancel did not merely hit a sign-in that
	// never got that far.
	EXPECT_NE(BrowserLog().find("opening"), std::string::npos);
}

// A server that answers more than 1 MB, or sends the request on to plain
// HTTP: neither is followed.
TEST_F(OAuthSignInTest, AnswersAreBoundedAndStayOnHttps)
{
	LoopbackAddress address(8443);
	TlsCertificates certificates(address.str());
	// setpriv has the kernel kill the stub when its parent dies, so a test that is aborted before
	// the kill below leaves no server behind on the port.
	pid_t stub = spawnCommand(
		{"setpriv", "--pdeathsig", "KILL", "--", "python3", fixturePath("https-stub.py"),
			address.str(), "8443", certificates.pem("server"), certificates.key("server")});
	std::string base = "https://" + address.str() + ":8443";
	// One successful curl run shows that the stub is listening and that its certificate passes
	// against the test CA, so the failures below come from its answers. curl runs without -L and
	// does not follow the redirect, which is why /plain counts as a success here.
	ASSERT_TRUE(waitForCommand([&] {
		return runCommand({"curl", "-s", "-o", "/dev/null", "--cacert", OidcServer::caFile(),
							  base + "/plain"})
				   .status
			== 0;
	}));
	// The second text is libcurl's wording for a protocol it may not use, met here when the
	// redirect leads to http.
	struct {
		const char* path;
		const char* error;
	} cases[] = {
		{"/big", "larger than 1 MB"},
		{"/plain", "Protocol \"http\" not supported"},
	};
	for (const auto& c : cases) {
		BOAuthProvider signIn((base + c.path).c_str(), "pelk", "", "openid");
		BOAuthTokens tokens;
		EXPECT_EQ(signIn.SignIn(&tokens), B_ERROR) << c.path;
		EXPECT_NE(std::string(signIn.ErrorText()).find(c.error), std::string::npos)
			<< c.path << ": " << signIn.ErrorText();
	}
	// The stub would go on serving, so it is killed first; waiting then collects the child
	// process.
	kill(stub, SIGKILL);
	waitCommand(stub);
}
