/*
 * Makes the PKCE verifier from random bytes and the challenge from its SHA-256 digest, both
 * written as unpadded base64url so that they fit into a URL unescaped.
 */
#include "Pkce.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace {

std::string
Base64Url(const unsigned char* data, size_t size)
{
	// Four characters for every three bytes begun, plus the zero EVP_EncodeBlock() appends: 32
	// bytes need 45, and give 43 characters without the padding.
	std::vector<unsigned char> text(4 * ((size + 2) / 3) + 1);
	int length = EVP_EncodeBlock(text.data(), data, (int)size);
	std::string encoded(reinterpret_cast<char*>(text.data()), length);
	for (char& c : encoded)
		c = c == '+' ? '-' : c == '/' ? '_' : c;
	encoded.erase(encoded.find_last_not_of('=') + 1);
	return encoded;
}

}  // namespace

// 32 bytes make the 43 characters RFC 7636 asks for at least.
Pkce::Pkce() : fVerifier(RandomText(32))
{
}

std::string
Pkce::ChallengeOf(const std::string& verifier)
{
	unsigned char digest[SHA256_DIGEST_LENGTH];
	SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
	return Base64Url(digest, sizeof digest);
}

std::string
Pkce::RandomText(size_t bytes)
{
	std::vector<unsigned char> random(bytes);
	if (RAND_bytes(random.data(), (int)bytes) != 1)
		throw std::runtime_error("the system gives no random bytes");
	return Base64Url(random.data(), bytes);
}
