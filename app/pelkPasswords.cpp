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
	BKeyStore::Entries entries = wanted(rows);
	storeChanged(entries);
	removeLeft(entries);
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
		std::string& password = entries[{row.host.String(), row.user.String()}];
		if (row.password.Length() > 0)
			password = row.password.String();
	}
	return entries;
}

void
pelkPasswords::storeChanged(const BKeyStore::Entries& entries)
{
	for (const auto& [login, password] : entries) {
		auto entry = held.find(login);
		bool holds = entry != held.end();
		if (holds ? entry->second == password : password.empty())
			continue;
		keyStore().SetPassword(login.first.c_str(), login.second.c_str(), password.c_str());
		if (!keyStore().IsPersistent())
			return;
		if (password.empty())
			held.erase(login);
		else
			held[login] = password;
	}
}

void
pelkPasswords::removeLeft(const BKeyStore::Entries& entries)
{
	std::vector<Login> gone;
	for (const auto& [login, password] : held) {
		if (entries.count(login) == 0)
			gone.push_back(login);
	}
	for (const Login& login : gone) {
		keyStore().RemovePassword(login.first.c_str(), login.second.c_str());
		if (!keyStore().IsPersistent())
			return;
		held.erase(login);
	}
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
