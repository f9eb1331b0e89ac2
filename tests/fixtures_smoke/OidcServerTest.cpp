// The test OAuth2 provider, the browser stand-in and Dovecot's passdb
// oauth2 work together as the sign-in tests expect: a login through the
// provider's forms ends in a redirect with a code, the code buys tokens
// with the PKCE verifier, Dovecot takes the access token over IMAP and
// POP3 and refuses others, and a revoked refresh token buys nothing.
#include <DovecotServer.h>
#include <DovecotTls.h>
#include <OidcServer.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const std::string kVerifier = "pelk-test-verifier-0123456789-abcdefghijklmnopqrstuvwxyz";

// The value of "NAME":"VALUE" in a flat JSON object, empty when missing.
std::string
JsonField(const std::string& json, const std::string& name)
{
	std::string key = "\"" + name + "\":\"";
	size_t start = json.find(key);
	if (start == std::string::npos)
		return {};
	start += key.size();
	return json.substr(start, json.find('"', start) - start);
}

// Listens on 127.0.0.1 (a port of the system's choosing) for the one
// request the browser's redirect makes; its request line is target().
class RedirectCatcher {
public:
	RedirectCatcher()
	{
		fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t size = sizeof address;
		if (bind(fSocket, reinterpret_cast<sockaddr*>(&address), size) != 0
			|| listen(fSocket, 1) != 0
			|| getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
			throw std::runtime_error("cannot listen on 127.0.0.1");
		fPort = ntohs(address.sin_port);
		fThread = std::thread([this] { Serve(); });
	}
	~RedirectCatcher()
	{
		shutdown(fSocket, SHUT_RDWR);
		fThread.join();
		close(fSocket);
	}

	std::string uri() const { return "http://127.0.0.1:" + std::to_string(fPort) + "/"; }
	// Read only after the browser has ended.
	const std::string& requestLine() const { return fRequestLine; }

private:
	void Serve()
	{
		int client = accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
		if (client < 0)
			return;
		char buffer[4096];
		ssize_t got = read(client, buffer, sizeof buffer);
		std::string request(buffer, got > 0 ? got : 0);
		fRequestLine = request.substr(0, request.find("\r\n"));
		const char answer[] =
			"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nSigned in";
		(void)!write(client, answer, sizeof answer - 1);
		close(client);
	}

	int fSocket = -1;
	int fPort = 0;
	std::string fRequestLine;
	std::thread fThread;
};

}  // namespace

class OidcServerTest : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_OAUTH_PROVIDER();
		fDovecot.start();
		fDovecot.addMessages("test", 3);
		fProvider = std::make_unique<OidcServer>(3);
		fTls = std::make_unique<DovecotTls>(fDovecot, fProvider->dovecotConfig(fDovecot.dir()));
		fProvider->useAsBrowser();
	}

	std::string Curl(std::vector<std::string> args) const
	{
		args.insert(args.begin(), {"curl", "-sS", "--cacert", OidcServer::caFile()});
		return runChecked(args);
	}

	// Signs in through the browser stand-in; the token endpoint's answer.
	std::string SignIn()
	{
		RedirectCatcher catcher;
		std::string challenge = runChecked({"sh", "-c",
			"printf %s \"$0\" | openssl dgst -sha256 -binary | basenc "
			"--base64url | tr -d '=\\n'",
			kVerifier});
		std::string url = fProvider->issuer()
			+ "/auth?client_id=pelk&response_type=code&scope=openid&state=s123&redirect_uri="
			+ catcher.uri() + "&code_challenge=" + challenge + "&code_challenge_method=S256";
		EXPECT_EQ(runCommand({fixturePath("browser.sh"), url}).status, 0)
			<< runChecked({"cat", fProvider->browserLog()});
		const std::string line = catcher.requestLine(), start = "GET /?code=";
		size_t end = line.find("&state=s123&");
		EXPECT_TRUE(line.rfind(start, 0) == 0 && end != std::string::npos) << line;
		std::string code = line.substr(start.size(), end - start.size());
		return Curl({fProvider->issuer() + "/token", "-d", "grant_type=authorization_code", "-d",
			"client_id=pelk", "-d", "code=" + code, "-d", "code_verifier=" + kVerifier, "-d",
			"redirect_uri=" + catcher.uri()});
	}

	// curl's exit status for a login with TOKEN at URL (67: login refused).
	int LogIn(const std::string& url, const std::string& token) const
	{
		return runCommand({"curl", "-sS", "--cacert", OidcServer::caFile(), "--user",
							  "test:", "--oauth2-bearer", token, url})
			.status;
	}

	std::string Imap() const
	{
		return "imaps://" + fDovecot.address() + ":" + std::to_string(DovecotTls::kImapsPort)
			+ "/INBOX";
	}
	std::string Pop3() const
	{
		return "pop3s://" + fDovecot.address() + ":" + std::to_string(DovecotTls::kPop3sPort) + "/";
	}

	Watchdog fWatchdog{120s};
	DovecotServer fDovecot;
	std::unique_ptr<OidcServer> fProvider;
	std::unique_ptr<DovecotTls> fTls;
};

TEST_F(OidcServerTest, DiscoveryNamesTheEndpointsAtBothWellKnownAddresses)
{
	for (const char* document : {"oauth-authorization-server", "openid-configuration"}) {
		std::string json = Curl({fProvider->issuer() + "/.well-known/" + document});
		EXPECT_EQ(JsonField(json, "issuer"), fProvider->issuer()) << document;
		EXPECT_EQ(JsonField(json, "token_endpoint"), fProvider->issuer() + "/token") << document;
		EXPECT_EQ(JsonField(json, "authorization_endpoint"), fProvider->issuer() + "/auth")
			<< document;
	}
}

TEST_F(OidcServerTest, DovecotTakesTheSignedInTokenAndRefusesOthers)
{
	std::string tokens = SignIn();
	std::string access = JsonField(tokens, "access_token");
	ASSERT_FALSE(access.empty()) << tokens;
	EXPECT_FALSE(JsonField(tokens, "refresh_token").empty()) << tokens;
	EXPECT_EQ(LogIn(Imap(), access), 0) << fDovecot.log();
	EXPECT_EQ(LogIn(Pop3(), access), 0) << fDovecot.log();
	EXPECT_EQ(LogIn(Imap(), "not-a-token"), 67);
	EXPECT_EQ(LogIn(Pop3(), "not-a-token"), 67);
	// The provider's tokens live 3 s here.
	std::this_thread::sleep_for(4s);
	EXPECT_EQ(LogIn(Imap(), access), 67);
}

TEST_F(OidcServerTest, RefreshTokenBuysAnotherUntilRevoked)
{
	std::string refresh = JsonField(SignIn(), "refresh_token");
	ASSERT_FALSE(refresh.empty());
	std::vector<std::string> refreshRequest = {fProvider->issuer() + "/token", "-d",
		"grant_type=refresh_token", "-d", "client_id=pelk", "-d", "refresh_token=" + refresh};
	std::string renewed = Curl(refreshRequest);
	EXPECT_EQ(LogIn(Imap(), JsonField(renewed, "access_token")), 0) << renewed;
	// The provider rotates refresh tokens: the new one is the one to revoke.
	refresh = JsonField(renewed, "refresh_token");
	refreshRequest.back() = "refresh_token=" + refresh;
	fProvider->revoke(refresh);
	EXPECT_EQ(JsonField(Curl(refreshRequest), "error"), "invalid_grant");
}
