// TLS on the connection against scripted servers, for what Dovecot never
// does: a server that asks to renegotiate, and a server reached by a name
// (given by an /etc/hosts of the test's own in a mount namespace) whose
// certificate is or is not for that name.
#include <LayerConnection.h>

#include <Command.h>
#include <ScriptedServer.h>
#include <TempDir.h>
#include <TlsTransport.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using S = pelk::test::ScriptedServer;

namespace {

const LayerConnection::Limits kLimits = {5000000, 5000000, 20000000};
// The name the certificate "other" is for; the hosts file of the inner
// test maps it to the scripted server.
const char* const kName = "other.example.org";

// The certificates of tests/fixtures/tls-certs.sh, with a test CA that the
// process trusts. The address they name is none of the servers': here only
// names and pins count.
class Certificates {
public:
	Certificates()
	{
		pelk::test::runChecked(
			{pelk::test::fixturePath("tls-certs.sh"), fCa.str(), fDir.str(), "127.0.0.1"});
		setenv("SSL_CERT_FILE", (fCa.str() + "/ca.pem").c_str(), 1);
	}

	std::unique_ptr<pelk::test::TlsTransport> transport(const std::string& name) const
	{
		return std::make_unique<pelk::test::TlsTransport>(fDir.str() + "/" + name + ".pem",
			fDir.str() + "/" + name + ".key");
	}

	// SHA-256 of the certificate's DER bytes, 64 lower-case hex digits.
	std::string fingerprint(const std::string& name) const
	{
		std::string text = pelk::test::runChecked({"openssl", "x509", "-in",
			fDir.str() + "/" + name + ".pem", "-noout", "-fingerprint", "-sha256"});
		std::string hex;
		for (char c : text.substr(text.find('=') + 1))
			if (std::isxdigit((unsigned char)c))
				hex += (char)std::tolower((unsigned char)c);
		return hex;
	}

private:
	pelk::test::TempDir fCa{"pelk-test-ca"};
	pelk::test::TempDir fDir{"pelk-test-certs"};
};

// A renegotiation would bring a certificate after the one that was
// checked (here, the pinned self-signed one, which never verifies): it is
// refused, and the exchange ends with an error, never a crash.
TEST(ConnectionScriptedTls, ARenegotiationIsRefusedAndEndsTheExchange)
{
	pelk::test::Watchdog watchdog(60s);
	Certificates certificates;
	std::unique_ptr<pelk::test::TlsTransport> transport = certificates.transport("self");
	std::string pin = certificates.fingerprint("self");
	transport->renegotiateAfterHandshake();
	S server({S::reply("+OK ready"), S::receive(), S::reply("+OK one"), S::receive(),
				 S::reply("+OK two")},
		std::move(transport));
	LayerConnection connection;
	connection.SetLimits(kLimits);
	connection.SetPinnedCertificate(pin.c_str());
	ASSERT_EQ(connection.Connect(server.address().c_str(), 110), B_OK) << connection.ErrorText();
	ASSERT_EQ(connection.StartTLS(), B_OK) << connection.ErrorText();
	BString line;
	status_t result = connection.ReadLine(&line, 512);
	for (const char* command : {"USER u\r\n", "PASS p\r\n"}) {
		if (result != B_OK)
			break;
		result = connection.Write(command, 8);
		if (result == B_OK)
			result = connection.ReadLine(&line, 512);
	}
	EXPECT_NE(result, B_OK) << "the exchange went on after the renegotiation: " << line.String();
	EXPECT_STREQ(connection.ErrorText(), "TLS CONNECTION FAILED");
}

// Each case runs the test program again in a mount namespace whose
// /etc/hosts names the scripted server kName; the child connects by that
// name (ByNameInner) and expects PELK_TLS_ERROR ("": success).
TEST(ConnectionScriptedTls, ByNameTheServerGetsTheNameAndTheCertificateMustBeForIt)
{
	pelk::test::Watchdog watchdog(120s);
	// The server's write to a client that refused its certificate and left
	// must not end the test program.
	signal(SIGPIPE, SIG_IGN);
	if (geteuid() != 0)
		GTEST_SKIP() << "needs root for unshare -m";
	char self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
	pelk::test::TempDir dir("pelk-hosts");
	Certificates certificates;
	struct Case {
		const char* certificate;  // "other" is for kName only; "server" for addresses and localhost
		const char* error;
	};
	const std::vector<Case> cases = {
		{"other", ""},
		{"server", "CERTIFICATE IS FOR ANOTHER HOST"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.certificate);
		std::unique_ptr<pelk::test::TlsTransport> transport =
			certificates.transport(test.certificate);
		pelk::test::TlsTransport* tls = transport.get();
		S server({S::reply("+OK hello")}, std::move(transport));
		std::string hosts = dir.str() + "/hosts";
		std::ofstream(hosts) << "127.0.0.1 localhost\n" << server.address() << " " << kName << "\n";
		setenv("PELK_TLS_ERROR", test.error, 1);
		pelk::test::CommandResult result = pelk::test::runCommand(
			{"unshare", "-m", "--", "sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
				hosts, self, "--gtest_filter=ConnectionScriptedTls.ByNameInner"});
		unsetenv("PELK_TLS_ERROR");
		EXPECT_EQ(result.status, 0) << result.output;
		EXPECT_EQ(tls->serverName(), kName);
	}
}

TEST(ConnectionScriptedTls, ByNameInner)
{
	const char* error = std::getenv("PELK_TLS_ERROR");
	if (error == nullptr)
		GTEST_SKIP() << "runs inside ByNameTheServerGetsTheNameAndTheCertificateMustBeForIt";
	LayerConnection connection;
	connection.SetLimits(kLimits);
	ASSERT_EQ(connection.Connect(kName, 110), B_OK) << connection.ErrorText();
	status_t result = connection.StartTLS();
	if (*error == '\0') {
		ASSERT_EQ(result, B_OK) << connection.ErrorText();
		BString line;
		ASSERT_EQ(connection.ReadLine(&line, 100), B_OK) << connection.ErrorText();
		EXPECT_STREQ(line.String(), "+OK hello");
		return;
	}
	EXPECT_NE(result, B_OK);
	EXPECT_STREQ(connection.ErrorText(), error);
	EXPECT_TRUE(connection.CertificateRefused());
}

}  // namespace
