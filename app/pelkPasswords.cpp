#include "pelkPasswords.h"

#include "pelkApp.h"
#include "pelkMailServer.h"

BKeyStore::Entries pelkPasswords::held;
std::set<std::pair<pelkPasswords::Login, std::string>> pelkPasswords::fromFile;
bool pelkPasswords::loaded = false;

BKeyStore&
pelkPasswords::keyStore()
{
	// Made once and never destroyed: check threads may still run while the
	// process exits.
	static BKeyStore* store = new BKeyStore(kPelkSignature, "Pelk");
	return *store;
}

void
pelkPasswords::load()
{
	// Set before the search, so a failed one is not repeated and held stays empty.
	loaded = true;
	BKeyStore::Entries found;
	if (keyStore().GetAllPasswords(&found) == B_OK && keyStore().IsPersistent())
		held = found;
}

void
pelkPasswords::settle(pelkMailServer* server)
{
	Login login(server->hostName.String(), server->userName.String());
	if (server->password.Length() > 0) {
		fromFile.insert({login, server->password.String()});
		return;
	}
	if (!loaded)
		load();
	auto entry = held.find(login);
	if (entry != held.end())
		server->password.SetTo(entry->second.c_str(), (int32)entry->second.size());
}

std::vector<BString>
pelkPasswords::store(const std::vector<Row>& rows)
{
	BKeyStore::Entries changes = changesFor(wanted(rows));
	if (!changes.empty() && keyStore().SetPasswords(changes) == B_OK && keyStore().IsPersistent()) {
		for (const auto& [login, password] : changes) {
			if (password.empty())
				held.erase(login);
			else
				held[login] = password;
		}
	}
	std::vector<BString> items;
	for (const Row& row : rows)
		items.push_back(itemFor(row));
	return items;
}

// One entry per login. Mailboxes of the same login share it: an empty
// password must not wipe the one another of them keeps.
BKeyStore::Entries
pelkPasswords::wanted(const std::vector<Row>& rows)
{
	BKeyStore::Entries entries;
	for (const Row& row : rows) {
		// Indexing creates the entry even for an empty password, so removeLeft still finds the
		// login. Rows "a", "" and "b" of one login give "b".
		std::string& password = entries[{row.host.String(), row.user.String()}];
		if (row.password.Length() > 0)
			password = row.password.String();
	}
	return entries;
}

// What the keyring must change to hold ENTRIES: the passwords that differ
// from what it holds, and an empty one for each login it holds that no
// mailbox has any more.
BKeyStore::Entries
pelkPasswords::changesFor(const BKeyStore::Entries& entries)
{
	BKeyStore::Entries changes;
	for (const auto& [login, password] : entries) {
		auto entry = held.find(login);
		bool holds = entry != held.end();
		if (holds ? entry->second != password : !password.empty())
			changes[login] = password;
	}
	for (const auto& [login, password] : held) {
		if (entries.count(login) == 0)
			changes[login] = "";
	}
	return changes;
}

BString
pelkPasswords::itemFor(const Row& row)
{
	Login login(row.host.String(), row.user.String());
	auto entry = held.find(login);
	if (entry != held.end() && entry->second == row.password.String())
		return "";
	if (fromFile.count({login, row.password.String()}) > 0)
		return row.password;
	return "";
}
