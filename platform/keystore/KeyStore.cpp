// How a call reaches the keyring: libsecret's synchronous calls run on a
// worker thread of their own, with a GCancellable, while the caller waits at
// most kTimeout. A stalled keyring daemon would otherwise hold the caller for
// the two D-Bus time-outs (50 s). On a time-out the caller cancels the call,
// leaves the worker to finish on its own (the request is shared, so it never
// touches freed memory) and uses memory from then on, so a stalled keyring
// costs one time-out per run.
//
// The first call also checks the default collection: with no Secret Service
// on the bus or with a locked collection a lookup finds nothing and reports
// no error, which would look like "no password stored".
#include "KeyStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

// One call to the keyring, shared by the caller and the worker thread.
struct BKeyStore::Request {
	Request(Operation operation, bool probe, const std::string& schemaName, const char* host,
		const char* user, const char* password, const std::string& label)
		: operation(operation),
		  probe(probe),
		  schemaName(schemaName),
		  host(host ? host : ""),
		  user(user ? user : ""),
		  password(password ? password : ""),
		  label(label),
		  cancellable(g_cancellable_new())
	{
	}

	~Request() { g_object_unref(cancellable); }

	void Perform();

	const Operation operation;
	const bool probe;  // check the default collection first
	const std::string schemaName, host, user, password, label;
	GCancellable* const cancellable;

	// Results, under lock once done is set.
	std::mutex lock;
	std::condition_variable finished;
	bool done = false;
	bool answered = false;  // the keyring could be used
	bool exists = false;    // a lookup found an entry
	std::string secret;
	Entries all;  // what a kLoadAll found
	std::string failure;
};

namespace {

SecretSchema
MakeSchema(const char* name)
{
	SecretSchema schema{};
	schema.name = name;
	schema.flags = SECRET_SCHEMA_NONE;
	schema.attributes[0] = {"host", SECRET_SCHEMA_ATTRIBUTE_STRING};
	schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
	return schema;
}

std::string
TakeMessage(GError* error)
{
	std::string message = error->message;
	g_error_free(error);
	return message;
}

std::string
AttributeOf(GHashTable* attributes, const char* name)
{
	const char* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
	return value != NULL ? value : "";
}

// Every item of the schema with its secret, in one search; the items of a
// locked collection are left out (no unlock prompt).
bool
SearchAll(const SecretSchema* schema, GCancellable* cancellable, BKeyStore::Entries* all,
	std::string* failure)
{
	GError* error = NULL;
	SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
	if (service == NULL) {
		*failure = TakeMessage(error);
		return false;
	}
	GHashTable* none = g_hash_table_new(g_str_hash, g_str_equal);
	GList* items = secret_service_search_sync(service, schema, none,
		(SecretSearchFlags)(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), cancellable, &error);
	g_hash_table_unref(none);
	g_object_unref(service);
	if (error != NULL) {
		*failure = TakeMessage(error);
		return false;
	}
	for (GList* item = items; item != NULL; item = item->next) {
		SecretItem* secretItem = SECRET_ITEM(item->data);
		SecretValue* value = secret_item_get_secret(secretItem);
		if (value == NULL)
			continue;
		GHashTable* attributes = secret_item_get_attributes(secretItem);
		gsize length = 0;
		const gchar* text = secret_value_get(value, &length);
		(*all)[{AttributeOf(attributes, "host"), AttributeOf(attributes, "user")}] =
			std::string(text, length);
		g_hash_table_unref(attributes);
		secret_value_unref(value);
	}
	g_list_free_full(items, g_object_unref);
	return true;
}

// Whether items can be stored now; if not, FAILURE says why.
bool
DefaultCollectionUsable(GCancellable* cancellable, std::string* failure)
{
	GError* error = NULL;
	SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
	if (service == NULL) {
		*failure = TakeMessage(error);
		return false;
	}
	SecretCollection* collection = secret_collection_for_alias_sync(service,
		SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
	g_object_unref(service);
	if (collection == NULL) {
		*failure = error != NULL ? TakeMessage(error) : "the keyring has no default collection";
		return false;
	}
	bool locked = secret_collection_get_locked(collection);
	g_object_unref(collection);
	if (locked)
		*failure = "the keyring is locked";
	return !locked;
}

}  // namespace

void
BKeyStore::Request::Perform()
{
	SecretSchema schema = MakeSchema(schemaName.c_str());
	std::string why;
	bool usable = !probe || DefaultCollectionUsable(cancellable, &why);
	GError* error = NULL;
	gchar* found = NULL;
	if (usable) {
		switch (operation) {
			case kProbe: break;
			case kLookup:
				found = secret_password_lookup_nonpageable_sync(&schema, cancellable, &error,
					"host", host.c_str(), "user", user.c_str(), NULL);
				break;
			case kStore:
				secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, label.c_str(),
					password.c_str(), cancellable, &error, "host", host.c_str(), "user",
					user.c_str(), NULL);
				break;
			case kClear:
				secret_password_clear_sync(&schema, cancellable, &error, "host", host.c_str(),
					"user", user.c_str(), NULL);
				break;
			case kLoadAll: usable = SearchAll(&schema, cancellable, &all, &why); break;
		}
		if (error != NULL) {
			usable = false;
			why = TakeMessage(error);
		}
	}

	std::lock_guard<std::mutex> guard(lock);
	if (found != NULL) {
		secret = found;
		exists = true;
		secret_password_free(found);
	}
	answered = usable;
	failure = why;
	done = true;
	finished.notify_one();
}

BKeyStore::BKeyStore(const char* signature, const char* appName, const char* itemKind)
	: fSchemaName(signature),
	  fAppName(appName),
	  fItemKind(itemKind)
{
	for (char& c : fSchemaName) {
		if (c == '/')
			c = '.';
	}
	fWarning << appName
			 << " cannot use the keyring (it is locked, missing or not answering), so "
				"passwords are not saved: they are kept only until "
			 << appName << " quits.";
}

BKeyStore::~BKeyStore() = default;

status_t
BKeyStore::GetPassword(const char* host, const char* user, BString* password)
{
	if (host == NULL || user == NULL || password == NULL)
		return B_BAD_VALUE;
	std::string found;
	status_t status = Serve(kLookup, host, user, NULL, &found);
	password->SetTo(found.c_str(), (int32)found.size());
	return status;
}

status_t
BKeyStore::SetPassword(const char* host, const char* user, const char* password)
{
	if (host == NULL || user == NULL || password == NULL)
		return B_BAD_VALUE;
	return Serve(*password == '\0' ? kClear : kStore, host, user, password, NULL);
}

status_t
BKeyStore::RemovePassword(const char* host, const char* user)
{
	if (host == NULL || user == NULL)
		return B_BAD_VALUE;
	return Serve(kClear, host, user, NULL, NULL);
}

status_t
BKeyStore::GetAllPasswords(Entries* entries)
{
	if (entries == NULL)
		return B_BAD_VALUE;
	entries->clear();
	return Serve(kLoadAll, NULL, NULL, NULL, NULL, entries);
}

bool
BKeyStore::IsPersistent()
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fState == kUnknown)
		Ask(kProbe, NULL, NULL, NULL, NULL, NULL);
	return fState == kKeyring;
}

bool
BKeyStore::ShouldWarnUser()
{
	std::lock_guard<std::mutex> guard(fLock);
	return std::exchange(fWarningPending, false);
}

// The keyring while it can be used, memory once it cannot.
status_t
BKeyStore::Serve(Operation operation, const char* host, const char* user, const char* password,
	std::string* found, Entries* all)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fState != kMemory) {
		status_t status = Ask(operation, host, user, password, found, all);
		if (fState == kKeyring)
			return status;
	}
	return ServeFromMemory(operation, host, user, password, found, all);
}

// Runs OPERATION in the keyring, waiting at most its limit: B_OK, or
// B_ENTRY_NOT_FOUND for a lookup that found nothing. On any failure the store
// falls back to memory and the result is B_ERROR.
status_t
BKeyStore::Ask(Operation operation, const char* host, const char* user, const char* password,
	std::string* found, Entries* all)
{
	BString label;
	if (operation == kStore)
		label << fAppName << " " << fItemKind << " for " << user << "@" << host;
	auto request = std::make_shared<Request>(operation, fState == kUnknown, fSchemaName, host, user,
		password, label.String());
	std::thread worker;
	try {
		worker = std::thread([request] { request->Perform(); });
	} catch (const std::system_error& error) {
		FallBack(std::string("no thread for the keyring call: ") + error.what());
		return B_ERROR;
	}

	std::unique_lock<std::mutex> lock(request->lock);
	bigtime_t limit = operation == kLoadAll ? kLoadAllTimeout : kTimeout;
	if (!request->finished.wait_for(lock, std::chrono::microseconds(limit),
			[&] { return request->done; })) {
		g_cancellable_cancel(request->cancellable);
		worker.detach();
		FallBack("the keyring did not answer in time");
		return B_ERROR;
	}
	lock.unlock();
	worker.join();
	if (!request->answered) {
		FallBack(request->failure);
		return B_ERROR;
	}
	fState = kKeyring;
	if (found != NULL)
		*found = request->secret;
	if (all != NULL)
		*all = request->all;
	return operation != kLookup || request->exists ? B_OK : B_ENTRY_NOT_FOUND;
}

status_t
BKeyStore::ServeFromMemory(Operation operation, const char* host, const char* user,
	const char* password, std::string* found, Entries* all)
{
	if (operation == kLoadAll) {
		*all = fMemory;
		return B_OK;
	}
	auto key = std::make_pair(std::string(host), std::string(user));
	if (operation == kLookup) {
		auto entry = fMemory.find(key);
		if (entry == fMemory.end())
			return B_ENTRY_NOT_FOUND;
		*found = entry->second;
	} else if (operation == kStore)
		fMemory[key] = password;
	else
		fMemory.erase(key);
	return B_OK;
}

void
BKeyStore::FallBack(const std::string& reason)
{
	fState = kMemory;
	fWarningPending = true;
	std::fprintf(stderr,
		"%s: cannot use the keyring (%s); passwords are kept in memory for "
		"this run only\n",
		fAppName.String(), reason.c_str());
}
