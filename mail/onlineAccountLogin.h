// onlineAccountLogin: the sign-in of a mailbox that comes from one of the
// desktop's online accounts (the record's "account" setting). At each check
// it asks the accounts service for the account's current IMAP password or
// access token; a sign-in the server refuses has the service renew the account's
// credentials (EnsureCredentials) and is tried once more. An account the
// service no longer has, or whose mail is turned off, fails the check with
// "ONLINE ACCOUNT NOT FOUND"; the row keeps its settings. Nothing of the
// account's secret outlives the check.
//
// It runs on the check thread and calls the service (up to 10 s a call)
// with no lock held; it takes none itself.
#ifndef PELK_ONLINE_ACCOUNT_LOGIN_H
#define PELK_ONLINE_ACCOUNT_LOGIN_H

#include <LayerOnlineAccounts.h>
#include <String.h>

class checkStatus;

class onlineAccountLogin {
public:
	explicit onlineAccountLogin(checkStatus& status);

	// A check begins: a refusal may be tried once more again.
	void beginCheck();
	// The account's secret for the login: its IMAP password, or for an
	// OAuth2 account its access token (isToken). False (cause posted) when
	// the service has no such account or gives none.
	bool secret(const BString& accountId, BString* secret, bool* isToken);
	// After the server refused the login: true when the service renewed
	// the credentials and no second try was made yet in this check.
	bool renewAfterRefusal();

private:
	checkStatus& fStatus;
	LayerOnlineAccount fAccount;
	bool fRetried;
};

#endif
