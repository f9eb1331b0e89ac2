/*
 * Gets an access token either by running the user's command or from a browser sign-in, where the
 * token in memory is used first and the refresh token in the keyring second. Settings are copied
 * under the record's lock, which is released before the command or the provider is called, so slow
 * work never holds it. Each failure posts its cause before false is returned.
 */
#include "signInToken.h"

#include "checkStatus.h"
#include "pelkMailServer.h"

#include <OAuthProvider.h>
#include <TokenCommand.h>

#include <cstring>
#include <string>

signInToken::signInToken(pelkMailServer& record) : fRecord(record), fExpires(0)
{
}

signInToken::Kind
signInToken::kindOf(const BString& signIn)
{
	if (signIn == "browser")
		return kBrowser;
	return signIn == "command" ? kCommand : kPassword;
}

BKeyStore&
signInToken::refreshTokens()
{
	// Made once and never destroyed: check threads may still run while the
	// process exits.
	static BKeyStore* store =
		new BKeyStore("application/x-vnd.QRV-Pelk.oauth2", "Pelk", "sign-in token");
	return *store;
}

const char*
signInToken::clientSecretFor(const char* client)
{
	// Without the first test, a build with no client ID would match a record whose client is
	// empty.
	bool google = *PELK_GOOGLE_CLIENT_ID != '\0' && strcmp(client, PELK_GOOGLE_CLIENT_ID) == 0;
	return google ? PELK_GOOGLE_CLIENT_SECRET : "";
}

bool
signInToken::token(checkStatus& status, bool renew, BString* token)
{
	fRecord.locker.Lock();
	Kind kind = kindOf(fRecord.signIn);
	fRecord.locker.Unlock();
	// A command's token is not kept, so the command runs at every call and renew makes no
	// difference to it.
	return kind == kCommand ? FromCommand(status, token) : FromBrowserSignIn(status, renew, token);
}

bool
signInToken::FromBrowserSignIn(checkStatus& status, bool renew, BString* token)
{
	// A token with 90 s left is reused, one with 45 s left is renewed. The expiry is on the
	// system_time() clock, in microseconds.
	if (!renew && !fAccessToken.IsEmpty() && fExpires - system_time() > kRenewBefore) {
		*token = fAccessToken;
		return true;
	}
	fRecord.locker.Lock();
	BString host(fRecord.hostName), user(fRecord.userName);
	BOAuthProvider provider(fRecord.oauthIssuer.String(), fRecord.oauthClient.String(),
		clientSecretFor(fRecord.oauthClient.String()), fRecord.oauthScopes.String());
	fRecord.locker.Unlock();
	// Cleared before any step that can fail, so after a failed renewal the old token is not reused
	// and expires() gives 0.
	fAccessToken = "";
	fExpires = 0;
	BString refreshToken;
	if (refreshTokens().GetPassword(host.String(), user.String(), &refreshToken) != B_OK) {
		status.fail("NOT SIGNED IN: SIGN IN WITH THE BROWSER IN THE EDITOR");
		return false;
	}
	status.post("Renewing Sign-In");
	BOAuthTokens tokens;
	status_t result = provider.Refresh(refreshToken.String(), &tokens);
	if (result == B_NOT_ALLOWED) {
		// Only this result discards the refresh token; after other errors it stays, so a later
		// check can try again.
		refreshTokens().RemovePassword(host.String(), user.String());
		status.fail("SIGN-IN EXPIRED: SIGN IN AGAIN");
		return false;
	}
	if (result != B_OK) {
		status.fail((BString("SIGN-IN RENEWAL FAILED: ") << provider.ErrorText()).String());
		return false;
	}
	// A provider may replace the refresh token when it renews; the keyring is written only when it
	// changed.
	if (tokens.refreshToken != refreshToken)
		refreshTokens().SetPassword(host.String(), user.String(), tokens.refreshToken.String());
	fAccessToken = tokens.accessToken;
	fExpires = tokens.expires;
	*token = fAccessToken;
	return true;
}

bool
signInToken::FromCommand(checkStatus& status, BString* token)
{
	fRecord.locker.Lock();
	BTokenCommand command(fRecord.tokenCommand.String());
	fRecord.locker.Unlock();
	if (command.Run(token) == B_OK)
		return true;
	status.fail((BString("TOKEN COMMAND FAILED (") << command.ErrorText() << ")").String());
	return false;
}
