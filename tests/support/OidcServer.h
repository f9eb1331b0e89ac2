// The test OAuth2 provider (tests/fixtures/oidc/provider.mjs, run by node
// from the modules `npm ci` put into the build tree) over HTTPS on a
// loopback address of its own, with a certificate of the process's test CA
// (TlsCertificates.h, trusted through SSL_CERT_FILE: caFile()).
//
//   PELK_REQUIRE_OAUTH_PROVIDER();
//   pelk::test::OidcServer provider;              // access tokens live 30 s
//   pelk::test::DovecotTls tls(dovecot, provider.dovecotConfig(dovecot.dir()));
//   provider.useAsBrowser();                      // xdg-open logs in as "test"
//
// Clients: "pelk" (public), "pelk-desktop" (secret "desktop-secret").
#pragma once

#include "Command.h"
#include "DovecotServer.h"
#include "TlsCertificates.h"
#include "LoopbackAddress.h"
#include "TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#define PELK_REQUIRE_OAUTH_PROVIDER()                                                              \
	do {                                                                                           \
		PELK_REQUIRE_DOVECOT();                                                                    \
		if (!pelk::test::OidcServer::installed())                                                  \
			GTEST_SKIP() << "the test OAuth2 provider is not installed (node, and npm ci of "      \
							"tests/fixtures/oidc into the build tree)";                            \
	} while (false)

namespace pelk::test {

class OidcServer {
public:
	static constexpr int kPort = 8443;

	static bool installed()
	{
		return std::filesystem::exists(Modules() + "/oidc-provider/package.json")
			&& runCommand({"sh", "-c", "command -v node"}).status == 0;
	}

	explicit OidcServer(int accessTokenSeconds = 30)
		: fAddress(kPort),
		  fCertificates(address()),
		  fDir("pelk-oidc")
	{
		fPid = spawnCommand(
			{"setpriv", "--pdeathsig", "KILL", "--", "node", fixturePath("oidc/provider.mjs"),
				Modules(), address(), std::to_string(kPort), fCertificates.pem("server"),
				fCertificates.key("server"), std::to_string(accessTokenSeconds)});
		WaitUntilListening();
	}

	~OidcServer()
	{
		kill(fPid, SIGKILL);
		waitCommand(fPid);
	}

	OidcServer(const OidcServer&) = delete;
	OidcServer& operator=(const OidcServer&) = delete;

	const std::string& address() const { return fAddress.str(); }
	std::string issuer() const { return "https://" + address() + ":" + std::to_string(kPort); }
	// The test CA's certificate, for clients of the provider.
	static std::string caFile() { return std::getenv("SSL_CERT_FILE"); }

	// Dovecot's passdb oauth2, checking tokens at the introspection
	// endpoint; the ext file goes into DIR. Failed logins are not delayed.
	std::string dovecotConfig(const std::string& dir) const
	{
		std::string ext = dir + "/oauth2.conf.ext";
		// A copy where Dovecot's auth process can read it.
		std::filesystem::copy_file(caFile(), dir + "/oauth2-ca.pem",
			std::filesystem::copy_options::overwrite_existing);
		std::filesystem::permissions(dir + "/oauth2-ca.pem", std::filesystem::perms(0644));
		std::ofstream(ext) << "introspection_mode = post\n"
						   << "introspection_url = https://dovecot:dovecot-secret@" << address()
						   << ":" << kPort << "/token/introspection\n"
						   << "force_introspection = yes\n"
						   << "active_attribute = active\nactive_value = true\n"
						   << "username_attribute = sub\n"
						   << "tls_ca_cert_file = " << dir << "/oauth2-ca.pem\n";
		return "auth_mechanisms = plain oauthbearer xoauth2\n"
			   "auth_failure_delay = 0\n"
			   "passdb {\n  driver = oauth2\n  mechanisms = oauthbearer xoauth2\n  args = "
			+ ext + "\n}\n";
	}

	// From now on `xdg-open` (and BROWSER) is tests/fixtures/browser.sh,
	// which logs in as LOGIN; what it does goes to browserLog().
	void useAsBrowser(const std::string& login = "test")
	{
		std::filesystem::path bin = fDir / "bin";
		std::filesystem::create_directories(bin);
		std::filesystem::remove(bin / "xdg-open");
		std::filesystem::create_symlink(fixturePath("browser.sh"), bin / "xdg-open");
		std::string path = bin.string() + ":" + std::getenv("PATH");
		setenv("PATH", path.c_str(), 1);
		setenv("BROWSER", fixturePath("browser.sh").c_str(), 1);
		setenv("PELK_TEST_LOGIN", login.c_str(), 1);
		setenv("PELK_TEST_BROWSER_LOG", browserLog().c_str(), 1);
	}

	std::string browserLog() const { return (fDir / "browser.log").string(); }

	// Revokes TOKEN (an access or refresh token of the client "pelk").
	void revoke(const std::string& token) const
	{
		runChecked({"curl", "-sS", "--fail", "--cacert", caFile(), issuer() + "/token/revocation",
			"-d", "client_id=pelk", "-d", "token=" + token});
	}

	// Ends every access token issued so far; grants and refresh tokens stay.
	void endAccessTokens() const
	{
		runChecked({"curl", "-sS", "--fail", "--cacert", caFile(), "-X", "POST",
			issuer() + "/test/end-access-tokens"});
	}

private:
	static std::string Modules()
	{
		const char* binary = std::getenv("PELK_BINARY_DIR");
		return std::string(binary ? binary : ".") + "/oidc-provider/node_modules";
	}

	void WaitUntilListening() const
	{
		sockaddr_in target{};
		target.sin_family = AF_INET;
		target.sin_port = htons(kPort);
		inet_pton(AF_INET, address().c_str(), &target.sin_addr);
		for (int tries = 0; tries < 3000; tries++) {
			int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			bool up = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
			close(fd);
			if (up)
				return;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		throw std::runtime_error("the OAuth2 provider does not listen on " + issuer());
	}

	LoopbackAddress fAddress;
	TlsCertificates fCertificates;
	TempDir fDir;
	pid_t fPid = -1;
};

}  // namespace pelk::test
