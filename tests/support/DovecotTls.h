// TLS for a test's Dovecot, set up as servers are today: ssl = required,
// plaintext login refused, POP3 on the server's port (STARTTLS) and POP3S
// on 995; IMAP on 143 (STARTTLS) and IMAPS on 993 where IMAP is installed. The certificates are
// made per run by tests/fixtures/tls-certs.sh from one test CA per process, which this trusts
// through SSL_CERT_FILE (a process keeps the CA it first trusted).
//
//   pelk::test::DovecotServer dovecot;
//   dovecot.start();
//   pelk::test::DovecotTls tls(dovecot);  // restarts it with TLS
//   tls.use("self");                      // restarts it with another certificate
//
// EXTRA, when given, is more configuration written after the TLS settings
// (OidcServer::dovecotConfig() signs in with the provider's tokens).
//
// Certificates: "server" (signed by the CA for the server's address, ::1
// and localhost), "self" and "renewed" (self-signed, two keys), "expired",
// "other" (signed, for other.example.org only).
#pragma once

#include "Command.h"
#include "DovecotServer.h"
#include "TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace pelk::test {

class DovecotTls {
public:
	static constexpr int kPop3sPort = DovecotServer::kPop3sPort;
	// Beside IMAP's 143 (STARTTLS), where Dovecot's IMAP server is installed.
	static constexpr int kImapsPort = DovecotServer::kImapsPort;

	explicit DovecotTls(DovecotServer& dovecot, std::string extra = {})
		: fDovecot(dovecot),
		  fExtra(std::move(extra))
	{
		runChecked({fixturePath("tls-certs.sh"), caDir(), Certificates(), dovecot.address()});
		setenv("SSL_CERT_FILE", (caDir() + "/ca.pem").c_str(), 1);
		use("server");
	}

	// The process's test CA (ca.pem, ca.key), for other servers' certificates.
	static std::string caDir()
	{
		static TempDir dir("pelk-test-ca");
		return dir.str();
	}

	void use(const std::string& certificate)
	{
		std::ofstream(fDovecot.dir() + "/extra.conf")
			<< "ssl = required\n"
			<< "ssl_cert = <" << Certificates() << "/" << certificate << ".pem\n"
			<< "ssl_key = <" << Certificates() << "/" << certificate << ".key\n"
			<< "ssl_min_protocol = TLSv1.2\n"
			<< "disable_plaintext_auth = yes\n"
			<< "auth_mechanisms = plain\n"
			<< "service pop3-login {\n  inet_listener pop3s {\n    port = " << kPop3sPort
			<< "\n    ssl = yes\n  }\n}\n";
		if (DovecotServer::imapInstalled())
			std::ofstream(fDovecot.dir() + "/extra.conf", std::ios::app)
				<< "service imap-login {\n  inet_listener imaps {\n    port = " << kImapsPort
				<< "\n    ssl = yes\n  }\n}\n";
		std::ofstream(fDovecot.dir() + "/extra.conf", std::ios::app) << fExtra;
		fDovecot.stop();
		fDovecot.start(fDovecot.address(), fDovecot.port());
		WaitFor(kPop3sPort);
		if (DovecotServer::imapInstalled())
			WaitFor(kImapsPort);
	}

	// SHA-256 of the certificate's DER bytes, 64 lower-case hex digits.
	std::string fingerprint(const std::string& certificate) const
	{
		std::string text = runChecked({"openssl", "x509", "-in",
			Certificates() + "/" + certificate + ".pem", "-noout", "-fingerprint", "-sha256"});
		std::string hex;
		for (char c : text.substr(text.find('=') + 1))
			if (std::isxdigit((unsigned char)c))
				hex += (char)std::tolower((unsigned char)c);
		return hex;
	}

private:
	std::string Certificates() const { return fDovecot.dir() + "/tls"; }

	void WaitFor(int port) const
	{
		sockaddr_in target{};
		target.sin_family = AF_INET;
		target.sin_port = htons(port);
		inet_pton(AF_INET, fDovecot.address().c_str(), &target.sin_addr);
		for (int tries = 0; tries < 1000; tries++) {
			int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			bool up = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
			close(fd);
			if (up)
				return;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		throw std::runtime_error(
			"Dovecot does not listen on " + fDovecot.address() + ":" + std::to_string(port));
	}

	DovecotServer& fDovecot;
	std::string fExtra;
};

}  // namespace pelk::test
