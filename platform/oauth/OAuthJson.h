// The JSON answers of an OAuth2 provider, read with json-glib: the
// discovery document (RFC 8414 / OpenID) and the token endpoint's answer
// (RFC 6749 section 5). Pure: bytes in, values out.
#ifndef _OAUTH_JSON_H
#define _OAUTH_JSON_H

#include <cstdint>
#include <string>

struct OAuthEndpoints {
	std::string authorization;
	std::string token;
};

struct OAuthTokenAnswer {
	std::string accessToken;
	std::string refreshToken;  // empty when the provider sent none
	int64_t expiresIn = 0;     // seconds; 0 when not given
	std::string error;         // "invalid_grant"…, empty on success
	std::string errorDescription;
};

class OAuthJson {
public:
	// False unless JSON is an object naming both endpoints.
	static bool ParseEndpoints(const std::string& json, OAuthEndpoints* endpoints);
	// False unless JSON is an object with an access token or an error.
	static bool ParseTokenAnswer(const std::string& json, OAuthTokenAnswer* answer);
};

#endif  // _OAUTH_JSON_H
