// Proof Key for Code Exchange (RFC 7636, method S256): a random verifier
// kept by the program and its challenge sent with the authorization
// request; also the random "state" that ties the redirect to the request.
#ifndef _PKCE_H
#define _PKCE_H

#include <string>

class Pkce {
public:
	Pkce();  // a new random verifier

	const std::string& Verifier() const { return fVerifier; }
	std::string Challenge() const { return ChallengeOf(fVerifier); }

	// BASE64URL(SHA-256(VERIFIER)) without padding.
	static std::string ChallengeOf(const std::string& verifier);
	// BYTES random bytes, base64url without padding.
	static std::string RandomText(size_t bytes);

private:
	std::string fVerifier;
};

#endif  // _PKCE_H
