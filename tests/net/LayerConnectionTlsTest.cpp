// TLS on the connection against a real Dovecot (POP3S on 995, STARTTLS on
// 110): what a secured connection reads, the fingerprint it reports, the
// causes of a refused certificate, and a pinned one.
#include <LayerConnection.h>

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class ConnectionTls : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT();
		fDovecot.start();
		fTls = std::make_unique<pelk::test::DovecotTls>(fDovecot);
	}

	// Connects to POP3S and starts TLS at once, with PIN pinned.
	status_t Secure(LayerConnection& connection, const std::string& pin = "")
	{
		connection.SetLimits({5000000, 5000000, 30000000});
		connection.SetPinnedCertificate(pin.c_str());
		if (connection.Connect(fDovecot.address().c_str(), 995) != B_OK)
			return B_ERROR;
		return connection.StartTLS();
	}

	pelk::test::Watchdog fWatchdog{60s};
	pelk::test::DovecotServer fDovecot;
	std::unique_ptr<pelk::test::DovecotTls> fTls;
};

TEST_F(ConnectionTls, ImplicitAndStartedTLSCarryTheExchange)
{
	LayerConnection connection;
	ASSERT_EQ(Secure(connection), B_OK) << connection.ErrorText();
	EXPECT_TRUE(connection.IsSecure());
	EXPECT_EQ(connection.Fingerprint().String(), fTls->fingerprint("server"));
	BString line;
	ASSERT_EQ(connection.ReadLine(&line, 512), B_OK);
	EXPECT_EQ(std::string(line.String()).rfind("+OK", 0), 0u) << line.String();
	ASSERT_EQ(connection.Write("USER test\r\n", 11), B_OK);
	ASSERT_EQ(connection.ReadLine(&line, 512), B_OK);
	EXPECT_STREQ(line.String(), "+OK");

	// STARTTLS on 110: plain first, then TLS on the same connection.
	LayerConnection started;
	started.SetLimits({5000000, 5000000, 30000000});
	ASSERT_EQ(started.Connect(fDovecot.address().c_str(), 110), B_OK);
	ASSERT_EQ(started.ReadLine(&line, 512), B_OK);
	EXPECT_FALSE(started.IsSecure());
	ASSERT_EQ(started.Write("STLS\r\n", 6), B_OK);
	ASSERT_EQ(started.ReadLine(&line, 512), B_OK);
	ASSERT_EQ(std::string(line.String()).rfind("+OK", 0), 0u) << line.String();
	ASSERT_EQ(started.StartTLS(), B_OK) << started.ErrorText();
	ASSERT_EQ(started.Write("USER test\r\n", 11), B_OK);
	ASSERT_EQ(started.ReadLine(&line, 512), B_OK);
	EXPECT_STREQ(line.String(), "+OK");
}

TEST_F(ConnectionTls, RefusedCertificatesAndPins)
{
	struct Case {
		const char* certificate;
		const char* pin;    // "self": that certificate's fingerprint
		const char* error;  // none: accepted
	};
	const std::vector<Case> cases = {
		{"self", "", "CERTIFICATE NOT TRUSTED"}, {"expired", "", "CERTIFICATE EXPIRED"},
		{"other", "", "CERTIFICATE IS FOR ANOTHER HOST"}, {"self", "self", nullptr},
		{"self", "SELF", nullptr},  // the pin in capitals
		{"renewed", "self", "CERTIFICATE NOT TRUSTED"},
		{"server", "self", nullptr},  // verifies: the pin does not matter
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(test.certificate) + " pinned " + test.pin);
		fTls->use(test.certificate);
		std::string pin = std::string(test.pin).empty() ? "" : fTls->fingerprint("self");
		if (std::string(test.pin) == "SELF")
			for (char& c : pin)
				c = (char)toupper((unsigned char)c);
		LayerConnection connection;
		status_t result = Secure(connection, pin);
		EXPECT_EQ(connection.Fingerprint().String(), fTls->fingerprint(test.certificate));
		if (test.error == nullptr) {
			EXPECT_EQ(result, B_OK) << connection.ErrorText();
			EXPECT_FALSE(connection.CertificateRefused());
			continue;
		}
		EXPECT_NE(result, B_OK);
		EXPECT_STREQ(connection.ErrorText(), test.error);
		EXPECT_TRUE(connection.CertificateRefused());
		EXPECT_FALSE(connection.IsOpen()) << "nothing more passes after a refusal";
	}
}

// Writing into a TLS connection the server has dropped is an error, never
// the SIGPIPE that would end the program.
TEST_F(ConnectionTls, AServerGoneIsAnErrorNotASignal)
{
	LayerConnection connection;
	ASSERT_EQ(Secure(connection), B_OK) << connection.ErrorText();
	fDovecot.stop();
	// Its login process, which holds the connection, ends a moment later.
	status_t result = B_OK;
	std::string lines(4000, 'x');
	auto end = std::chrono::steady_clock::now() + 10s;
	while (result == B_OK && std::chrono::steady_clock::now() < end) {
		result = connection.Write(lines.data(), lines.size());
		std::this_thread::sleep_for(5ms);
	}
	EXPECT_NE(result, B_OK);
	connection.Close();
	EXPECT_FALSE(connection.IsOpen());
}

TEST_F(ConnectionTls, APlainServerFailsTheHandshake)
{
	LayerConnection connection;
	connection.SetLimits({5000000, 5000000, 30000000});
	ASSERT_EQ(connection.Connect(fDovecot.address().c_str(), 110), B_OK);
	EXPECT_NE(connection.StartTLS(), B_OK);
	EXPECT_STREQ(connection.ErrorText(), "TLS HANDSHAKE FAILED");
	EXPECT_FALSE(connection.CertificateRefused());
	EXPECT_FALSE(connection.IsOpen());
}

}  // namespace
