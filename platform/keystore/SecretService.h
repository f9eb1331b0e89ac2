// SecretService: the key store's calls to the desktop's Secret Service, made
// on its D-Bus interface directly, with the items libsecret writes for a
// schema: the attributes "xdg:schema", "host" and "user", in the default
// collection, the secret typed "text/plain".
//
// Many items are handled with few round trips: one SearchItems and one
// GetSecrets for every item found, their attributes read with calls sent
// together; a save sends its CreateItem (or SearchItems and Delete) calls
// together and only then waits for the answers (at most kWindow of them
// outstanding, under a bus's limit on pending replies).
//
// Used by one thread, which blocks in each call; CANCELLABLE ends a wait,
// and ANSWERED is called at each answer of a batch (the service is busy,
// not stalled). Every call answers false with FAILURE when the keyring
// cannot be used.
#ifndef _SECRET_SERVICE_H
#define _SECRET_SERVICE_H

#include "SecretSession.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SecretService {
public:
	typedef std::pair<std::string, std::string> Login;  // host, user
	typedef std::map<Login, std::string> Entries;

	SecretService(const std::string& schema, GCancellable* cancellable,
		std::function<void()> answered);
	~SecretService();
	SecretService(const SecretService&) = delete;
	SecretService& operator=(const SecretService&) = delete;

	// The session bus and a session with the service.
	bool Connect(std::string* failure);
	// Whether items can be stored now: a default collection, unlocked.
	bool DefaultCollectionUsable(std::string* failure);

	// Every item of the schema in unlocked collections, with its secret.
	bool FindAll(Entries* found, std::string* failure);
	// LOGIN's secret; EXISTS false when no unlocked item holds it.
	bool Find(const Login& login, std::string* secret, bool* exists, std::string* failure);
	// Stores (replacing) or, for an empty password, deletes each entry of
	// CHANGES; LABELS gives each stored item's label.
	bool Change(const Entries& changes, const std::map<Login, std::string>& labels,
		std::string* failure);

	static const size_t kWindow = 64;

private:
	struct Call;

	Call CreateItem(const Login& login, const std::string& label,
		const std::string& password) const;
	bool CallAll(std::vector<Call>& calls, std::string* failure);
	GVariant* CallOne(const char* path, const char* interface, const char* method,
		GVariant* parameters, const char* replyType, std::string* failure);
	GVariant* Attributes(const Login* login) const;
	bool Search(const std::vector<Login>& logins, std::vector<std::vector<std::string>>* items,
		std::string* failure);
	bool Secrets(GVariant* paths, std::map<std::string, std::string>* secrets,
		std::string* failure);

	std::string fSchema;
	GCancellable* fCancellable;
	std::function<void()> fAnswered;
	GDBusConnection* fConnection = NULL;
	SecretSession fSession;
};

#endif
