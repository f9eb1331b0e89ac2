// LayerOnlineAccounts: the mail accounts the desktop already knows, from
// its online accounts service (org.gnome.OnlineAccounts on the session bus,
// through GDBus), and the secrets it gives for them.
//
// Every call is synchronous and waits at most kTimeout for the service, on
// a connection of its own to the session bus (made for the call, closed
// after it): call it from a thread that may wait, with no lock held. The
// service keeps the secrets; nothing of them is kept here.
#ifndef _LAYER_ONLINE_ACCOUNTS_H
#define _LAYER_ONLINE_ACCOUNTS_H

#include <String.h>
#include <SupportDefs.h>

#include <vector>

struct LayerOnlineAccount {
	BString id;            // the service's account id, e.g. "account_1700000000_0"
	BString identity;      // the presentation identity: "laura@example.org"
	BString providerName;  // "Google", "IMAP and SMTP"
	BString imapHost;
	BString imapUserName;
	bool imapUseSsl = false;  // TLS from the first byte
	bool imapUseTls = false;  // STARTTLS
	bool oauth2 = false;      // signs in with an access token, not a password

	// "laura@example.org (Google)"
	BString Label() const;
};

class LayerOnlineAccounts {
public:
	static constexpr bigtime_t kTimeout = 10000000;  // microseconds per call

	// The accounts with mail turned on and IMAP supported. B_OK (possibly
	// none), or B_NAME_NOT_FOUND when no service answers.
	static status_t List(std::vector<LayerOnlineAccount>* accounts);
	// One of them by its id: B_OK, B_ENTRY_NOT_FOUND when the service has
	// no such account (or its mail is off), B_NAME_NOT_FOUND without the
	// service.
	static status_t Find(const char* id, LayerOnlineAccount* account);
	// The account's access token (OAuth2) or IMAP password. On failure
	// B_ERROR with the service's message in error.
	static status_t GetSecret(const LayerOnlineAccount& account, BString* secret, BString* error);
	// Asks the service to renew or check the account's credentials.
	static status_t EnsureCredentials(const LayerOnlineAccount& account, BString* error);
};

#endif
