// TLS for a ScriptedServer (OpenSSL, blocking): each connection is
// handshaken with the given certificate and key, then the script's bytes
// go through TLS. What the client sends in one write is one TLS record, and
// every read returns at most one record: reads() tells the writes apart.
// serverName() is the name the latest client sent by SNI; with
// renegotiateAfterHandshake() the server asks each client (over TLS 1.2) to
// handshake again before the script begins.
//
//   S server(script, std::make_unique<TlsTransport>(dir + "/self.pem", dir + "/self.key"));
#pragma once

#include "ScriptedServer.h"

#include <openssl/ssl.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace pelk::test {

class TlsTransport : public ScriptedServer::Transport {
public:
	TlsTransport(const std::string& certificate, const std::string& key)
		: fContext(SSL_CTX_new(TLS_server_method()))
	{
		if (fContext == nullptr
			|| SSL_CTX_use_certificate_chain_file(fContext, certificate.c_str()) != 1
			|| SSL_CTX_use_PrivateKey_file(fContext, key.c_str(), SSL_FILETYPE_PEM) != 1)
			throw std::runtime_error("cannot load " + certificate);
	}

	~TlsTransport() override { SSL_CTX_free(fContext); }

	void renegotiateAfterHandshake() { fRenegotiate = true; }

	std::string serverName() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fServerName;
	}

	bool begin(int client) override
	{
		fClient = client;
		fSession = SSL_new(fContext);
		SSL_set_fd(fSession, client);
		if (fRenegotiate) {
			// A full handshake again, with the certificate: no session to resume.
			SSL_set_max_proto_version(fSession, TLS1_2_VERSION);
			SSL_set_options(fSession, SSL_OP_NO_TICKET);
			SSL_CTX_set_session_cache_mode(fContext, SSL_SESS_CACHE_OFF);
		}
		if (SSL_accept(fSession) != 1)
			return false;
		const char* name = SSL_get_servername(fSession, TLSEXT_NAMETYPE_host_name);
		{
			std::lock_guard<std::mutex> lock(fLock);
			fServerName = name != nullptr ? name : "";
		}
		// The request goes out now; the client's answer is read with the
		// script's next receive().
		return !fRenegotiate || (SSL_renegotiate(fSession) == 1 && SSL_do_handshake(fSession) == 1);
	}

	ssize_t read(char* buffer, size_t size) override
	{
		int n = SSL_read(fSession, buffer, (int)size);
		return n > 0 ? n : (SSL_get_error(fSession, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
	}

	ssize_t write(const char* bytes, size_t size) override
	{
		int n = SSL_write(fSession, bytes, (int)size);
		return n > 0 ? n : -1;
	}

	bool buffered() override { return SSL_pending(fSession) > 0; }

	void end() override
	{
		SSL_free(fSession);
		fSession = nullptr;
	}

private:
	SSL_CTX* fContext;
	SSL* fSession = nullptr;
	std::atomic<bool> fRenegotiate{false};
	mutable std::mutex fLock;
	std::string fServerName;
};

}  // namespace pelk::test
