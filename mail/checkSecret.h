// checkSecret: what the checks of one mailbox sign in with: the online
// account's password or token (onlineAccountLogin), the stored password,
// or a browser sign-in's or token command's access token (signInToken),
// which never goes over a connection in the clear ("OAUTH2 SIGN-IN NEEDS TLS
// OR STARTTLS"). A login the server refuses is tried once more per check:
// with the account's renewed credentials, or with a renewed token.
//
// It runs on the check thread and reads the record's settings under the
// record's lock, taken inside; no lock is held while a service or a token
// command is waited on.
#ifndef PELK_CHECK_SECRET_H
#define PELK_CHECK_SECRET_H

#include "onlineAccountLogin.h"
#include "signInToken.h"

#include <String.h>
#include <SupportDefs.h>

class checkStatus;
class pelkMailServer;

class checkSecret {
public:
	checkSecret(pelkMailServer& record, checkStatus& status);

	// A check begins: each kind of refusal may be tried once more again.
	void beginCheck();
	// A connection of the check begins.
	void beginConnection() { fAccountRefused = false; }
	// The secret of this connection, and whether it is an access token;
	// false (the cause posted) when none came.
	bool take(BString* secret, bool* isToken);
	// When a browser sign-in's session must sign in again: before its token
	// ends, in time to renew it; 0 when it never must.
	bigtime_t signInEnds();
	// What the server said of the login: refused or not.
	void noteRefusal(bool refused);
	// After the connection closed: true when the check runs once more,
	// with renewed credentials or a token to renew.
	bool wantsAnotherTry();

private:
	pelkMailServer& fRecord;
	checkStatus& fStatus;
	onlineAccountLogin fOnlineAccount;
	signInToken fToken;
	bool fAccountRefused;  // the server refused an online account's login
	bool fRenewToken;      // the server refused the token: renew it and try again
	bool fTokenRenewed;    // this check renewed a refused token already
};

#endif
