#include "checkSecret.h"

#include "checkStatus.h"
#include "pelkMailServer.h"

checkSecret::checkSecret(pelkMailServer& record, checkStatus& status)
	: fRecord(record),
	  fStatus(status),
	  fOnlineAccount(status),
	  fToken(record),
	  fAccountRefused(false),
	  fRenewToken(false),
	  fTokenRenewed(false)
{
}

void
checkSecret::beginCheck()
{
	fOnlineAccount.beginCheck();
	fTokenRenewed = false;
}

bool
checkSecret::take(BString* secret, bool* isToken)
{
	fRecord.locker.Lock();
	BString account(fRecord.account);
	*isToken = signInToken::kindOf(fRecord.signIn) != signInToken::kPassword;
	*secret = fRecord.password;
	bool inClear = fRecord.security == "none";
	fRecord.locker.Unlock();
	bool renew = fRenewToken;
	fRenewToken = false;
	bool fromAccount = !account.IsEmpty();
	if (fromAccount && !fOnlineAccount.secret(account, secret, isToken))
		return false;
	if (!*isToken)
		return true;
	if (inClear) {
		fStatus.fail("OAUTH2 SIGN-IN NEEDS TLS OR STARTTLS");
		return false;
	}
	return fromAccount || fToken.token(fStatus, renew, secret);
}

// A token command's tokens say no end.
bigtime_t
checkSecret::signInEnds()
{
	fRecord.locker.Lock();
	bool browser = signInToken::kindOf(fRecord.signIn) == signInToken::kBrowser;
	fRecord.locker.Unlock();
	return browser ? fToken.expires() - signInToken::kRenewBefore : 0;
}

// A refused online account has the service renew its credentials, a
// refused browser sign-in token is renewed.
void
checkSecret::noteRefusal(bool refused)
{
	fRecord.locker.Lock();
	bool fromAccount = !fRecord.account.IsEmpty();
	bool browser = signInToken::kindOf(fRecord.signIn) == signInToken::kBrowser;
	fRecord.locker.Unlock();
	if (fromAccount) {
		fAccountRefused = refused;
		return;
	}
	if (refused && browser && !fTokenRenewed) {
		fRenewToken = true;
		fTokenRenewed = true;
	}
}

// The service checks the credentials with a login of its own: the refused
// connection is closed before this is asked.
bool
checkSecret::wantsAnotherTry()
{
	bool renewed = fAccountRefused && fOnlineAccount.renewAfterRefusal();
	return renewed || fRenewToken;
}
