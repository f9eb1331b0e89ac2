// SecretSession: how secrets cross the bus to and from the Secret Service.
//
// The key store asks for the algorithm libsecret uses,
// "dh-ietf1024-sha256-aes128-cbc-pkcs7": a Diffie-Hellman exchange in the
// 1024-bit group of RFC 2409, the shared value (padded to the group's size)
// made an AES-128 key with HKDF-SHA256 (no salt, no info), and every
// secret sent AES-128-CBC with PKCS#7 padding under a fresh IV. Only a
// service that refuses that algorithm gets "plain" (as libsecret does).
#ifndef _SECRET_SESSION_H
#define _SECRET_SESSION_H

#include <gio/gio.h>

#include <string>

class SecretSession {
public:
	SecretSession() = default;
	~SecretSession();
	SecretSession(const SecretSession&) = delete;
	SecretSession& operator=(const SecretSession&) = delete;

	// Opens a session with the service on CONNECTION; false with FAILURE.
	bool Open(GDBusConnection* connection, GCancellable* cancellable, std::string* failure);
	// Ends the session (without waiting for the answer).
	void Close(GDBusConnection* connection);

	// A secret in the service's (oayays) form, floating.
	GVariant* Encode(const std::string& secret) const;
	// The secret in VALUE, an (oayays); false when it cannot be read.
	bool Decode(GVariant* value, std::string* secret) const;

	const std::string& Path() const { return fPath; }

private:
	bool OpenEncrypted(GDBusConnection* connection, GCancellable* cancellable, GError** error);
	bool OpenPlain(GDBusConnection* connection, GCancellable* cancellable, std::string* failure);

	std::string fPath;
	bool fEncrypted = false;
	unsigned char fKey[16] = {};
};

#endif
