/*
 * Gets tokens from an OAuth2 provider, either through the user's browser or with a refresh token.
 * Both ways first call Discover(), which keeps the endpoints it finds for later calls, and both
 * end in RequestTokens(), which fills in the access token. Between the two, SignIn() opens the
 * listener, sends the browser to the authorization page and waits for the code. The reason for a
 * failure goes to fError, which a successful token request clears.
 */
#include "OAuthProvider.h"

#include "HttpRequest.h"
#include "OAuthJson.h"
#include "Pkce.h"
#include "RedirectListener.h"

#include <OS.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Scopes go to the provider separated by single spaces.
std::string
SpaceSeparated(const char* scopes)
{
	// The terminating zero counts as a separator too, so the last word is not lost. Empty words
	// are skipped: "a, b" gives "a b".
	std::string joined, word;
	for (const char* c = scopes;; c++) {
		if (*c == '\0' || *c == ' ' || *c == ',' || *c == '\t' || *c == '\n') {
			if (!word.empty())
				joined += (joined.empty() ? "" : " ") + word;
			word.clear();
			if (*c == '\0')
				return joined;
		} else
			word += *c;
	}
}

std::string
WithoutTrailingSlash(std::string url)
{
	while (!url.empty() && url.back() == '/')
		url.pop_back();
	return url;
}

// RFC 8414 puts the well-known part between the host and the issuer's path.
std::string
AuthorizationServerMetadataUrl(const std::string& issuer)
{
	// The search starts after the scheme's own slashes. Host h with the path /t1 gives
	// h/.well-known/oauth-authorization-server/t1.
	size_t pathStart = issuer.find('/', sizeof "https://" - 1);
	if (pathStart == std::string::npos)
		return issuer + "/.well-known/oauth-authorization-server";
	return issuer.substr(0, pathStart) + "/.well-known/oauth-authorization-server"
		+ issuer.substr(pathStart);
}

}  // namespace

BOAuthProvider::BOAuthProvider(const char* issuer, const char* clientID, const char* clientSecret,
	const char* scopes)
	: fIssuer(WithoutTrailingSlash(issuer)),
	  fClientID(clientID),
	  fClientSecret(clientSecret),
	  fScopes(SpaceSeparated(scopes))
{
}

status_t
BOAuthProvider::SignIn(BOAuthTokens* tokens)
{
	if (!Discover())
		return B_ERROR;
	RedirectListener listener;
	if (!listener.Open(&fError))
		return B_ERROR;
	Pkce pkce;
	std::string state = Pkce::RandomText(16);
	std::string redirectUri = listener.RedirectUri();
	if (!OpenBrowser(AuthorizationUrl(redirectUri, state, pkce.Challenge())))
		return B_ERROR;
	std::string code;
	// Wait() only says that it failed, so the elapsed time tells a timeout from other errors.
	bigtime_t started = system_time();
	if (!listener.Wait(state, kSignInTimeout, fCancel, &code, &fError)) {
		if (fCancel)
			return B_CANCELED;
		return system_time() - started >= kSignInTimeout ? B_TIMED_OUT : B_ERROR;
	}
	// The redirect address must be the one the browser was sent with, and the verifier the one
	// behind the challenge.
	return RequestTokens({{"grant_type", "authorization_code"}, {"code", code},
							 {"redirect_uri", redirectUri}, {"code_verifier", pkce.Verifier()}},
		tokens);
}

status_t
BOAuthProvider::Refresh(const char* refreshToken, BOAuthTokens* tokens)
{
	if (!Discover())
		return B_ERROR;
	// Set beforehand because RequestTokens() replaces it only when the answer brings a new refresh
	// token.
	tokens->refreshToken = refreshToken;
	return RequestTokens({{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}},
		tokens);
}

bool
BOAuthProvider::Discover()
{
	// Both endpoints are set together and only when neither is empty, so testing one is enough.
	if (!fTokenEndpoint.empty())
		return true;
	if (fIssuer.compare(0, 8, "https://") != 0) {
		fError = "the provider's address must begin with https://";
		return false;
	}
	std::string problem;
	// The second address is tried when the first gives no usable answer; the error then tells only
	// of the last try.
	for (const std::string& url :
		{AuthorizationServerMetadataUrl(fIssuer), fIssuer + "/.well-known/openid-configuration"}) {
		HttpAnswer answer;
		OAuthEndpoints endpoints;
		if (!HttpRequest::Get(url, &answer, &problem))
			continue;
		if (answer.status == 200 && OAuthJson::ParseEndpoints(answer.body, &endpoints)) {
			fAuthorizationEndpoint = endpoints.authorization;
			fTokenEndpoint = endpoints.token;
			return true;
		}
		problem = url + " answered HTTP " + std::to_string(answer.status)
			+ " without the provider's endpoints";
	}
	fError = "cannot find the sign-in at " + fIssuer + ": " + problem;
	return false;
}

std::string
BOAuthProvider::AuthorizationUrl(const std::string& redirectUri, const std::string& state,
	const std::string& challenge) const
{
	// Google sends a refresh token only with access_type=offline and, after
	// the first consent, only when asked to show the consent again.
	std::string query = HttpRequest::Encode(
		{{"response_type", "code"}, {"client_id", fClientID}, {"redirect_uri", redirectUri},
			{"scope", fScopes}, {"state", state}, {"code_challenge", challenge},
			{"code_challenge_method", "S256"}, {"access_type", "offline"}, {"prompt", "consent"}});
	char separator = fAuthorizationEndpoint.find('?') == std::string::npos ? '?' : '&';
	return fAuthorizationEndpoint + separator + query;
}

// xdg-open may wait for the browser to end: a shell starts it in the
// background and ends at once.
bool
BOAuthProvider::OpenBrowser(const std::string& url)
{
	// The URL arrives as the argument $0 and not as script text, so the shell does not read its
	// "&" as syntax. A missing xdg-open ends the shell with 127, otherwise it ends with 0.
	const char* script =
		"command -v xdg-open >/dev/null || exit 127; xdg-open \"$0\" >/dev/null 2>&1 &";
	const char* argv[] = {"sh", "-c", script, url.c_str(), NULL};
	pid_t pid;
	if (posix_spawn(&pid, "/bin/sh", NULL, NULL, const_cast<char**>(argv), environ) != 0) {
		fError = "cannot start a shell to open the browser";
		return false;
	}
	int status = 0;
	// Collects the shell, not the browser: success means that xdg-open was started, not that a
	// page appeared.
	waitpid(pid, &status, 0);
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		fError = "cannot open the browser: xdg-open is not installed (package xdg-utils)";
		return false;
	}
	return true;
}

status_t
BOAuthProvider::RequestTokens(Fields fields, BOAuthTokens* tokens)
{
	fields.emplace_back("client_id", fClientID);
	if (!fClientSecret.empty())
		fields.emplace_back("client_secret", fClientSecret);
	HttpAnswer answer;
	OAuthTokenAnswer parsed;
	if (!HttpRequest::PostForm(fTokenEndpoint, fields, &answer, &fError))
		return B_ERROR;
	// The body is read whatever the status, since providers send their error object with a status
	// such as 400.
	if (!OAuthJson::ParseTokenAnswer(answer.body, &parsed)) {
		fError = "the provider's token endpoint answered HTTP " + std::to_string(answer.status)
			+ " without tokens";
		return B_ERROR;
	}
	if (!parsed.error.empty()) {
		fError = "the provider refused: "
			+ (parsed.errorDescription.empty()
					? parsed.error
					: parsed.errorDescription + " (" + parsed.error + ")");
		return parsed.error == "invalid_grant" ? B_NOT_ALLOWED : B_ERROR;
	}
	// The lifetime is computed in 64 bits: 3600 seconds become 3600000000 microseconds, too many
	// for 32.
	tokens->accessToken = parsed.accessToken.c_str();
	if (!parsed.refreshToken.empty())
		tokens->refreshToken = parsed.refreshToken.c_str();
	// Without expires_in, an hour: what providers commonly give.
	tokens->expires = system_time() + (parsed.expiresIn > 0 ? parsed.expiresIn : 3600) * 1000000;
	fError.clear();
	return B_OK;
}
