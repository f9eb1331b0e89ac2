// Certificates for a TLS test server, made afresh by
// tests/fixtures/tls-certs.sh in a folder of their own, from one test CA
// per process, which this trusts through SSL_CERT_FILE (a process keeps the
// CA it first trusted).
//
//   pelk::test::TlsCertificates certificates(server.address());
//   TlsTransport transport(certificates.pem("self"), certificates.key("self"));
//   ... record->certificate = certificates.fingerprint("self").c_str(); ...
//
// Certificates: "server" (signed by the CA for ADDRESS, ::1 and
// localhost), "self" and "renewed" (self-signed, two keys), "expired",
// "other" (signed, for other.example.org only), "gmail" (signed, for
// imap.gmail.com only).
#pragma once

#include "Command.h"
#include "TempDir.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace pelk::test {

class TlsCertificates {
public:
	explicit TlsCertificates(const std::string& address) : fDir("pelk-test-certificates")
	{
		runChecked({fixturePath("tls-certs.sh"), CaDir().str(), fDir.str(), address});
		setenv("SSL_CERT_FILE", (CaDir().str() + "/ca.pem").c_str(), 1);
	}

	std::string dir() const { return fDir.str(); }
	std::string pem(const std::string& name) const { return dir() + "/" + name + ".pem"; }
	std::string key(const std::string& name) const { return dir() + "/" + name + ".key"; }

	// SHA-256 of the certificate's DER bytes, 64 lower-case hex digits.
	std::string fingerprint(const std::string& name) const
	{
		std::string hex;
		for (char c : opensslFingerprint(name))
			if (std::isxdigit((unsigned char)c))
				hex += (char)std::tolower((unsigned char)c);
		return hex;
	}

	// What openssl x509 -fingerprint -sha256 prints after "=": "EB:1F:...".
	std::string opensslFingerprint(const std::string& name) const
	{
		std::string text =
			runChecked({"openssl", "x509", "-in", pem(name), "-noout", "-fingerprint", "-sha256"});
		text = text.substr(text.find('=') + 1);
		while (!text.empty() && std::isspace((unsigned char)text.back()))
			text.pop_back();
		return text;
	}

private:
	static TempDir& CaDir()
	{
		static TempDir dir("pelk-test-ca");
		return dir;
	}

	TempDir fDir;
};

}  // namespace pelk::test
