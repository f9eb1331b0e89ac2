// signInToken: what a mailbox signs in with when its sign-in is not the
// password: the access token of a browser sign-in (kept in memory with
// its expiry, renewed at the provider with the refresh token the keyring
// holds for the mailbox's login 60 s before it ends, or when the server
// refused it), or the first line the user's token command prints.
//
// The check thread of its record calls it, with no lock held; it reads
// the record's settings under the record's lock. No token is ever part of
// a status text.
#ifndef PELK_SIGN_IN_TOKEN_H
#define PELK_SIGN_IN_TOKEN_H

#include <KeyStore.h>
#include <OS.h>
#include <String.h>

class pelkMailServer;
class checkStatus;

class signInToken {
public:
	enum Kind { kPassword, kBrowser, kCommand };

	// A token is renewed when it ends within this.
	static constexpr bigtime_t kRenewBefore = 60000000;

	explicit signInToken(pelkMailServer& record);

	// The record's sign-in, from its "signin" setting (unknown: password).
	static Kind kindOf(const BString& signIn);
	// Where browser sign-ins keep their refresh tokens, one per login.
	static BKeyStore& refreshTokens();
	// The secret that goes with a client ID: the build's Google client's
	// (Google's desktop clients carry one that is not secret), else none.
	static const char* clientSecretFor(const char* client);

	// The token to sign in with; false with the error posted. RENEW: the
	// server refused the last one.
	bool token(checkStatus& status, bool renew, BString* token);
	// When the token in memory ends (0: none).
	bigtime_t expires() const { return fExpires; }

private:
	bool FromBrowserSignIn(checkStatus& status, bool renew, BString* token);
	bool FromCommand(checkStatus& status, BString* token);

	pelkMailServer& fRecord;
	BString fAccessToken;
	bigtime_t fExpires;
};

#endif
