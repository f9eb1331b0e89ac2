// pelkPasswords: the mailboxes' passwords between the list and the keyring.
//
// It knows what the keyring holds for each login (host name, user name):
// all of it read with one search at load, then what this run stored. A
// save stores only the logins whose password differs from that, and
// removes an entry only when no mailbox of that login is left (or all of
// them were given an empty password), all in one request to the keyring.
// No lock is held while the keyring is asked.
//
// It also decides each row's "password" item in the file: empty when the
// keyring holds that row's password; otherwise the password the file held
// for that row's login is written back as it was, and any other (typed in
// this run, even one the file held for another login) is written empty and
// kept in memory only (the user is told). Nothing new is ever written in
// the clear.
//
// Used from one thread at a time: the main thread while the list is read
// at start, then the application's thread, which runs every save.
#ifndef PELK_PASSWORDS_H
#define PELK_PASSWORDS_H

#include <KeyStore.h>
#include <String.h>

#include <set>
#include <string>
#include <vector>

class pelkMailServer;

class pelkPasswords {
public:
	// A row's login and password, as the save copied it.
	struct Row {
		BString host;
		BString user;
		BString password;
	};

	// Remembers a password the file held; a row with none gets the
	// keyring's, read with one search at the first such row.
	static void settle(pelkMailServer* server);
	// Brings the keyring in step with ROWS; then answers, per row, the
	// "password" item to write.
	static std::vector<BString> store(const std::vector<Row>& rows);

	static BKeyStore& keyStore();

private:
	typedef BKeyStore::Entries::key_type Login;

	static void load();
	static BKeyStore::Entries wanted(const std::vector<Row>& rows);
	static BKeyStore::Entries changesFor(const BKeyStore::Entries& entries);
	static BString itemFor(const Row& row);

	// What the keyring holds, as far as this run knows.
	static BKeyStore::Entries held;
	// Each login with a password the file held for it in the clear at load.
	static std::set<std::pair<Login, std::string>> fromFile;
	static bool loaded;
};

#endif
