/*
 * Looks up a mailbox's desktop account and fetches its login secret, posting failures to the
 * check's status; secret() must run first, as it fills the fAccount that renewAfterRefusal()
 * renews.
 */
#include "onlineAccountLogin.h"

#include "checkStatus.h"

onlineAccountLogin::onlineAccountLogin(checkStatus& status) : fStatus(status), fRetried(false)
{
}

void
onlineAccountLogin::beginCheck()
{
	fRetried = false;
}

bool
onlineAccountLogin::secret(const BString& accountId, BString* secret, bool* isToken)
{
	fStatus.post("Asking the online account");
	if (LayerOnlineAccounts::Find(accountId.String(), &fAccount) != B_OK) {
		fStatus.fail("ONLINE ACCOUNT NOT FOUND");
		return false;
	}
	*isToken = fAccount.oauth2;
	BString error;
	if (LayerOnlineAccounts::GetSecret(fAccount, secret, &error) != B_OK) {
		BString cause("ONLINE ACCOUNT: ");
		cause << error;
		fStatus.fail(cause.String());
		return false;
	}
	return true;
}

bool
onlineAccountLogin::renewAfterRefusal()
{
	if (fRetried)
		return false;
	// Set before the call, so a renewal that fails uses up the check's one retry too.
	fRetried = true;
	BString error;
	return LayerOnlineAccounts::EnsureCredentials(fAccount, &error) == B_OK;
}
