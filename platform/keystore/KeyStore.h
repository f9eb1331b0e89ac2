// BKeyStore: an application's passwords, one per (host name, user name),
// kept in the desktop's keyring (the Secret Service, on its D-Bus interface:
// see SecretService.h), as libsecret keeps them.
//
// Items carry the schema named after the application's signature, with '/'
// made '.' ("application.x-vnd.QRV-Pelk"; the keyring stores it as the
// attribute "xdg:schema"), and the attributes "host" and "user". They go into
// the default collection, labelled "Pelk password for user@host".
//
// Every call waits at most kTimeout (GetAllPasswords kLoadAllTimeout) for
// the keyring; SetPasswords at most that for each of its answers. When the
// keyring cannot be used (no session bus, no Secret Service, no default
// collection, a locked collection, an error, or no answer in time), the
// store falls back to memory
// for the rest of the run: passwords set from then on can be read back until
// the program quits, and nothing is written anywhere. The fall-back is
// written once to standard error, and ShouldWarnUser() answers true once so
// the program can tell the user (WarningText() is the text to show). A
// collection that is locked while the program runs is not noticed by lookups
// (they find nothing), only by the next store. GetAllPasswords reads every
// entry at once, without asking to unlock a locked collection.
//
// Keep one store for the whole run and share it: it is safe to call from
// several threads; calls are served one at a time.
#ifndef _KEY_STORE_H
#define _KEY_STORE_H

#include <String.h>
#include <SupportDefs.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

class BKeyStore {
public:
	// SIGNATURE names the items' schema; APP_NAME goes into labels and the
	// warning text, ITEM_KIND into labels ("Pelk password for user@host").
	// Stores of other signatures keep their own items for the same logins.
	BKeyStore(const char* signature, const char* appName, const char* itemKind = "password");
	~BKeyStore();

	BKeyStore(const BKeyStore&) = delete;
	BKeyStore& operator=(const BKeyStore&) = delete;

	// B_OK with the password, or B_ENTRY_NOT_FOUND with PASSWORD emptied.
	status_t GetPassword(const char* host, const char* user, BString* password);
	// Stores or replaces the entry. An empty password removes it: an entry
	// that is not there reads as the empty password. B_OK also when the
	// password could only be kept in memory (see IsPersistent()).
	status_t SetPassword(const char* host, const char* user, const char* password);
	// B_OK when no entry is left, whether or not there was one.
	status_t RemovePassword(const char* host, const char* user);

	// Every entry of the application's schema, keyed by (host, user), read
	// with one search of the keyring. B_OK also when they could only be
	// read from memory (see IsPersistent()).
	typedef std::map<std::pair<std::string, std::string>, std::string> Entries;
	status_t GetAllPasswords(Entries* entries);
	// SetPassword for every entry of CHANGES, sent to the keyring together.
	status_t SetPasswords(const Entries& changes);

	// False once passwords live only in memory (asks the keyring first when
	// no call has yet).
	bool IsPersistent();
	// True exactly once, after the store fell back to memory.
	bool ShouldWarnUser();
	const char* WarningText() const { return fWarning.String(); }

	static constexpr bigtime_t kTimeout = 3000000;  // microseconds
	// GetAllPasswords reads every entry with its secret in one call: with a
	// thousand entries gnome-keyring may take seconds on a busy machine.
	static constexpr bigtime_t kLoadAllTimeout = 25000000;

private:
	enum State { kUnknown, kKeyring, kMemory };
	enum Operation { kProbe, kLookup, kChange, kLoadAll };
	struct Request;

	// ENTRIES: the login looked up, the changes to make, or what was found.
	status_t Serve(Operation operation, Entries* entries);
	status_t Ask(Operation operation, Entries* entries);
	status_t ServeFromMemory(Operation operation, Entries* entries);
	void FallBack(const std::string& reason);

	std::string fSchemaName;
	BString fAppName;
	BString fItemKind;
	BString fWarning;

	std::mutex fLock;
	State fState = kUnknown;
	bool fWarningPending = false;
	Entries fMemory;
};

#endif
