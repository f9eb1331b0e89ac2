/*
 * Sets up a session with the Secret Service and converts secrets to and from the form that travels
 * over D-Bus. Open first tries a Diffie-Hellman exchange that yields an AES key, and falls back to
 * a plain session only when the service says it does not support the algorithm. Encode and Decode
 * then depend on the state Open left: the session path, the key and the flag telling whether to
 * encrypt. Buffers that held keys or secrets are wiped after use.
 */
#include "SecretSession.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <sys/random.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

const char* const kService = "org.freedesktop.secrets";
const char* const kServicePath = "/org/freedesktop/secrets";
const char* const kServiceInterface = "org.freedesktop.Secret.Service";
const char* const kAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";
const int kGroupBytes = 128;
const int kBlock = 16;

typedef std::vector<unsigned char> Bytes;

// BN_clear_free wipes the number before freeing it, as some of these hold the private or shared
// value.
struct BignumFree {
	void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
typedef std::unique_ptr<BIGNUM, BignumFree> Bignum;

// Returns a floating variant with its own copy of the bytes, so the caller may wipe the source
// afterwards.
GVariant*
ByteArray(const Bytes& bytes)
{
	return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

Bytes
BytesOf(GVariant* array)
{
	gsize length = 0;
	const void* data = g_variant_get_fixed_array(array, &length, 1);
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	return Bytes(bytes, bytes + length);
}

// HKDF-SHA256 of the shared value, no salt and no info, as the service does.
bool
DeriveKey(const Bytes& shared, unsigned char* key, size_t keyLength)
{
	EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, NULL);
	// The chain stops at the first step that fails. keyLength goes in as the number of bytes
	// wanted.
	bool derived = context != NULL && EVP_PKEY_derive_init(context) > 0
		&& EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) > 0
		&& EVP_PKEY_CTX_set1_hkdf_key(context, shared.data(), (int)shared.size()) > 0
		&& EVP_PKEY_derive(context, key, &keyLength) > 0;
	EVP_PKEY_CTX_free(context);
	return derived;
}

// AES-128-CBC with PKCS#7 padding, either way.
bool
Crypt(bool encrypt, const unsigned char* key, const Bytes& iv, const Bytes& in, Bytes* out)
{
	EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
	// Padding adds 1 to 16 bytes, so one extra block is enough: 5 bytes encrypt to 16, and 16
	// bytes to 32.
	out->assign(in.size() + kBlock, 0);
	int written = 0, last = 0;
	bool done = context != NULL
		&& EVP_CipherInit_ex(context, EVP_aes_128_cbc(), NULL, key, iv.data(), encrypt) > 0
		&& EVP_CipherUpdate(context, out->data(), &written, in.data(), (int)in.size()) > 0
		&& EVP_CipherFinal_ex(context, out->data() + written, &last) > 0;
	EVP_CIPHER_CTX_free(context);
	// Cuts the buffer to the real length, or to nothing on failure, so no partly decrypted text is
	// handed out.
	out->resize(done ? written + last : 0);
	return done;
}

// Random bytes from the kernel. Not OpenSSL's generator: its state per
// thread would be left behind by a keyring call that outlives the program.
bool
RandomBytes(Bytes* bytes)
{
	// getrandom may return fewer bytes than asked or be interrupted by a signal; an interruption
	// adds 0 and the loop tries again.
	for (size_t filled = 0; filled < bytes->size();) {
		ssize_t got = getrandom(bytes->data() + filled, bytes->size() - filled, 0);
		if (got < 0 && errno != EINTR)
			return false;
		filled += got > 0 ? (size_t)got : 0;
	}
	return true;
}

// A private value below 2^1023 (so below p) and its public one, 2^x mod p,
// as big-endian bytes.
bool
MakeKeys(Bytes* priv, Bytes* pub)
{
	priv->assign(kGroupBytes, 0);
	if (!RandomBytes(priv))
		return false;
	(*priv)[0] &= 0x7f;
	Bignum prime(BN_get_rfc2409_prime_1024(NULL)), x(BN_secure_new()), y(BN_new());
	Bignum generator(BN_new());
	BN_CTX* context = BN_CTX_secure_new();
	// A zero private value is rejected, since its public value would be 1 and the shared secret
	// would not depend on the peer.
	bool made = context != NULL && prime && x && y && generator && BN_set_word(generator.get(), 2)
		&& BN_bin2bn(priv->data(), kGroupBytes, x.get()) && !BN_is_zero(x.get())
		&& BN_mod_exp(y.get(), generator.get(), x.get(), prime.get(), context);
	BN_CTX_free(context);
	if (!made)
		return false;
	// Leading zero bytes are left out, so the public value can be shorter than kGroupBytes.
	pub->resize(BN_num_bytes(y.get()));
	BN_bn2bin(y.get(), pub->data());
	return true;
}

// The session's key from our private value and the peer's public one,
// which must lie strictly between 1 and p - 1.
bool
SharedKey(const Bytes& priv, const Bytes& peerBytes, unsigned char* key, size_t keyLength)
{
	Bignum prime(BN_get_rfc2409_prime_1024(NULL)), top(BN_get_rfc2409_prime_1024(NULL));
	Bignum x(BN_secure_new()), peer(BN_bin2bn(peerBytes.data(), (int)peerBytes.size(), NULL));
	Bignum shared(BN_secure_new());
	BN_CTX* context = BN_CTX_secure_new();
	// A peer value of 1 gives the shared value 1 whatever x is, and p - 1 gives only 1 or p - 1;
	// the bounds keep such guessable keys out. An empty peer value reads as 0 and is refused too.
	bool valid = context != NULL && prime && top && x && peer && shared
		&& BN_bin2bn(priv.data(), (int)priv.size(), x.get()) && BN_sub_word(top.get(), 1)
		&& BN_cmp(peer.get(), BN_value_one()) > 0 && BN_cmp(peer.get(), top.get()) < 0
		&& BN_mod_exp(shared.get(), peer.get(), x.get(), prime.get(), context);
	BN_CTX_free(context);
	Bytes secret(kGroupBytes);
	// Padded to the full 128 bytes, because leading zeros are part of the key derivation's input:
	// a shorter value would give a different key than the service's.
	valid = valid && BN_bn2binpad(shared.get(), secret.data(), kGroupBytes) == kGroupBytes
		&& DeriveKey(secret, key, keyLength);
	OPENSSL_cleanse(secret.data(), secret.size());
	return valid;
}

}  // namespace

SecretSession::~SecretSession()
{
	OPENSSL_cleanse(fKey, sizeof(fKey));
}

bool
SecretSession::Open(GDBusConnection* connection, GCancellable* cancellable, std::string* failure)
{
	GError* error = NULL;
	if (OpenEncrypted(connection, cancellable, &error))
		return true;
	// No GError means that the bus call did not fail: making the keys or deriving the shared one
	// did. That ends the attempt instead of going on unencrypted.
	if (error == NULL) {
		*failure = "the keyring's session could not be set up";
		return false;
	}
	bool refused = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED);
	*failure = error->message;
	g_error_free(error);
	// Other errors, such as a timeout or cancellation, do not lead to a plain session. The
	// refusal's text stays in failure even when the plain session opens, so the return value
	// decides.
	return refused && OpenPlain(connection, cancellable, failure);
}

bool
SecretSession::OpenEncrypted(GDBusConnection* connection, GCancellable* cancellable, GError** error)
{
	Bytes priv, ours;
	if (!MakeKeys(&priv, &ours))
		return false;
	GVariant* reply = g_dbus_connection_call_sync(connection, kService, kServicePath,
		kServiceInterface, "OpenSession", g_variant_new("(sv)", kAlgorithm, ByteArray(ours)),
		G_VARIANT_TYPE("(vo)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, error);
	if (reply == NULL) {
		OPENSSL_cleanse(priv.data(), priv.size());
		return false;
	}
	GVariant* output = NULL;
	const char* path = NULL;
	g_variant_get(reply, "(v&o)", &output, &path);
	// Kept before the key is checked, so that Close can still end the session on the service's
	// side if the exchange fails.
	fPath = path;
	Bytes theirs;
	// An output of another type leaves theirs empty, which SharedKey refuses.
	if (g_variant_is_of_type(output, G_VARIANT_TYPE_BYTESTRING))
		theirs = BytesOf(output);
	g_variant_unref(output);
	g_variant_unref(reply);
	fEncrypted = SharedKey(priv, theirs, fKey, sizeof(fKey));
	OPENSSL_cleanse(priv.data(), priv.size());
	return fEncrypted;
}

bool
SecretSession::OpenPlain(GDBusConnection* connection, GCancellable* cancellable,
	std::string* failure)
{
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_sync(connection, kService, kServicePath,
		kServiceInterface, "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")),
		G_VARIANT_TYPE("(vo)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &error);
	if (reply == NULL) {
		*failure = error->message;
		g_error_free(error);
		return false;
	}
	const char* path = NULL;
	// The service's output has no use in a plain session and is skipped; only the path is copied,
	// before the reply goes.
	g_variant_get(reply, "(v&o)", NULL, &path);
	fPath = path;
	g_variant_unref(reply);
	return true;
}

void
SecretSession::Close(GDBusConnection* connection)
{
	if (fPath.empty())
		return;
	// Sent without waiting for an answer, so the caller must flush the connection before dropping
	// it. NO_AUTO_START keeps the bus from launching the service just to close a session.
	g_dbus_connection_call(connection, kService, fPath.c_str(), "org.freedesktop.Secret.Session",
		"Close", NULL, NULL, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, NULL, NULL, NULL);
	// Makes a second Close do nothing.
	fPath.clear();
}

GVariant*
SecretSession::Encode(const std::string& secret) const
{
	Bytes plain(secret.begin(), secret.end());
	Bytes iv, value;
	if (fEncrypted) {
		// Each secret gets a fresh random IV, so equal passwords do not encrypt to equal bytes. It
		// travels in the parameters field, which stays empty in a plain session.
		iv.resize(kBlock);
		if (!RandomBytes(&iv) || !Crypt(true, fKey, iv, plain, &value))
			value.clear();
	} else
		value = plain;
	OPENSSL_cleanse(plain.data(), plain.size());
	// The tuple is session path, parameters, value and content type, returned floating for the
	// message that takes it over.
	GVariant* encoded =
		g_variant_new("(o@ay@ays)", fPath.c_str(), ByteArray(iv), ByteArray(value), "text/plain");
	OPENSSL_cleanse(value.data(), value.size());
	return encoded;
}

bool
SecretSession::Decode(GVariant* value, std::string* secret) const
{
	GVariant* parameters = NULL;
	GVariant* bytes = NULL;
	g_variant_get(value, "(&o@ay@ays)", NULL, &parameters, &bytes, NULL);
	Bytes iv = BytesOf(parameters), in = BytesOf(bytes), out;
	g_variant_unref(parameters);
	g_variant_unref(bytes);
	bool read = true;
	if (fEncrypted)
		read = iv.size() == kBlock && Crypt(false, fKey, iv, in, &out);
	else
		out = in;
	secret->assign(out.begin(), out.end());
	OPENSSL_cleanse(in.data(), in.size());
	OPENSSL_cleanse(out.data(), out.size());
	return read;
}
