// TLS for a test's Dovecot, set up as servers are today: ssl = required,
// plaintext login refused, POP3 on the server's port (STARTTLS) and POP3S
// on 995; IMAP on 143 (STARTTLS) and IMAPS on 993 where IMAP is installed.
// The certificates are TlsCertificates made for the server's address.
//
//   pelk::test::DovecotServer dovecot;
//   dovecot.start();
//   pelk::test::DovecotTls tls(dovecot);  // restarts it with TLS
//   tls.use("self");                      // restarts it with another certificate
//
// EXTRA, when given, is more configuration written after the TLS settings
// (OidcServer::dovecotConfig() signs in with the provider's tokens).
//
// Certificates: see TlsCertificates.h.
#pragma once

#include "DovecotServer.h"
#include "TlsCertificates.h"

#include <fstream>
#include <string>
#include <utility>

namespace pelk::test {

class DovecotTls {
public:
	static constexpr int kPop3sPort = DovecotServer::kPop3sPort;
	// Beside IMAP's 143 (STARTTLS), where Dovecot's IMAP server is installed.
	static constexpr int kImapsPort = DovecotServer::kImapsPort;

	explicit DovecotTls(DovecotServer& dovecot, std::string extra = {})
		: fDovecot(dovecot),
		  fCertificates(dovecot.address()),
		  fExtra(std::move(extra))
	{
		use("server");
	}

	void use(const std::string& certificate)
	{
		std::ofstream(fDovecot.dir() + "/extra.conf")
			<< "ssl = required\n"
			<< "ssl_cert = <" << fCertificates.pem(certificate) << "\n"
			<< "ssl_key = <" << fCertificates.key(certificate) << "\n"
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
		fDovecot.waitForPort(kPop3sPort);
		if (DovecotServer::imapInstalled())
			fDovecot.waitForPort(kImapsPort);
	}

	// What openssl x509 -fingerprint -sha256 prints after "=": "EB:1F:...".
	std::string opensslFingerprint(const std::string& certificate) const
	{
		return fCertificates.opensslFingerprint(certificate);
	}

	// SHA-256 of the certificate's DER bytes, 64 lower-case hex digits.
	std::string fingerprint(const std::string& certificate) const
	{
		return fCertificates.fingerprint(certificate);
	}

private:
	DovecotServer& fDovecot;
	TlsCertificates fCertificates;
	std::string fExtra;
};

}  // namespace pelk::test
