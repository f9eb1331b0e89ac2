// BOAuthProvider: signing in at an OAuth2 provider the way a desktop
// program does (RFC 8252): the system browser (xdg-open) on the provider's
// authorization page, the redirect to a loopback port, the code exchanged
// with a PKCE verifier (RFC 7636, S256); and renewing an access token with
// the refresh token. The endpoints come from the issuer by discovery (RFC
// 8414, then OpenID Connect Discovery), over HTTPS only.
//
// Calls block (a request at most 30 s, a sign-in at most kSignInTimeout):
// make them outside a window's thread. Cancel() may come from any thread.
#ifndef _OAUTH_PROVIDER_H
#define _OAUTH_PROVIDER_H

#include <String.h>
#include <SupportDefs.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

struct BOAuthTokens {
	BString accessToken;
	BString refreshToken;
	bigtime_t expires = 0;  // system_time() when the access token ends
};

class BOAuthProvider {
public:
	// SCOPES: separated by spaces or commas. CLIENT_SECRET may be empty
	// (a public client).
	BOAuthProvider(const char* issuer, const char* clientID, const char* clientSecret,
		const char* scopes);

	// B_OK with TOKENS; B_CANCELED after Cancel(), B_TIMED_OUT when the
	// browser does not come back in time, B_ERROR otherwise (ErrorText()).
	status_t SignIn(BOAuthTokens* tokens);
	void Cancel() { fCancel = true; }

	// B_OK with a new access token (and the refresh token the provider
	// sends, or REFRESH_TOKEN again); B_NOT_ALLOWED when the provider
	// refuses the refresh token (it expired or was revoked: sign in again),
	// B_ERROR when it could not be asked (ErrorText()).
	status_t Refresh(const char* refreshToken, BOAuthTokens* tokens);

	// What went wrong, for the user; never holds a token.
	const char* ErrorText() const { return fError.c_str(); }

	static constexpr bigtime_t kSignInTimeout = 300000000;  // 5 minutes

private:
	bool Discover();
	bool OpenBrowser(const std::string& url);
	typedef std::vector<std::pair<std::string, std::string>> Fields;
	status_t RequestTokens(Fields fields, BOAuthTokens* tokens);
	std::string AuthorizationUrl(const std::string& redirectUri, const std::string& state,
		const std::string& challenge) const;

	std::string fIssuer;
	std::string fClientID;
	std::string fClientSecret;
	std::string fScopes;
	std::string fAuthorizationEndpoint;
	std::string fTokenEndpoint;
	std::string fError;
	std::atomic<bool> fCancel{false};
};

#endif  // _OAUTH_PROVIDER_H
