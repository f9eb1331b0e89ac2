// How a call reaches the keyring: the D-Bus calls run on a worker thread of
// their own, with a GCancellable, while the caller waits at most kTimeout. A
// stalled keyring daemon would otherwise hold the caller for the D-Bus
// time-out (25 s). On a time-out the caller cancels the call, leaves the
// worker to finish on its own (the request is shared, so it never touches
// freed memory) and uses memory from then on, so a stalled keyring costs one
// time-out per run.
//
// The first call also checks the default collection: with a locked
// collection a lookup finds nothing and reports no error, which would look
// like "no password stored".
#include "KeyStore.h"

#include "SecretService.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

// One call to the keyring, shared by the caller and the worker thread.
struct BKeyStore::Request {
	Request(Operation operation, bool probe, const std::string& schemaName, const Entries& entries,
		const Entries& labels)
		: operation(operation),
		  probe(probe),
		  schemaName(schemaName),
		  entries(entries),
		  labels(labels),
		  cancellable(g_cancellable_new())
	{
	}

	~Request() { g_object_unref(cancellable); }

	void Perform();
	bool PerformOn(SecretService& service, std::string* failure);

	const Operation operation;
	const bool probe;  // check the default collection first
	const std::string schemaName;
	Entries entries;  // what the operation reads or changes; then what it found
	const Entries labels;
	GCancellable* const cancellable;

	// Results, under lock once done is set.
	std::mutex lock;
	std::condition_variable finished;
	bool done = false;
	std::chrono::steady_clock::time_point lastAnswer = std::chrono::steady_clock::now();
	bool answered = false;  // the keyring could be used
	bool exists = false;    // a lookup found an entry
	std::string failure;
};

bool
BKeyStore::Request::PerformOn(SecretService& service, std::string* failure)
{
	if (!service.Connect(failure) || (probe && !service.DefaultCollectionUsable(failure)))
		return false;
	switch (operation) {
		case kProbe: return true;
		case kLookup:
			return service.Find(entries.begin()->first, &entries.begin()->second, &exists, failure);
		case kChange: return service.Change(entries, labels, failure);
		case kLoadAll: return service.FindAll(&entries, failure);
	}
	return false;
}

void
BKeyStore::Request::Perform()
{
	std::string why;
	bool usable;
	{
		SecretService service(schemaName, cancellable, [this] {
			std::lock_guard<std::mutex> guard(lock);
			lastAnswer = std::chrono::steady_clock::now();
		});
		usable = PerformOn(service, &why);
	}
	std::lock_guard<std::mutex> guard(lock);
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
	Entries lookup{{{host, user}, ""}};
	status_t status = Serve(kLookup, &lookup);
	const std::string& found = lookup.begin()->second;
	password->SetTo(found.c_str(), (int32)found.size());
	return status;
}

status_t
BKeyStore::SetPassword(const char* host, const char* user, const char* password)
{
	if (host == NULL || user == NULL || password == NULL)
		return B_BAD_VALUE;
	Entries change{{{host, user}, password}};
	return Serve(kChange, &change);
}

status_t
BKeyStore::RemovePassword(const char* host, const char* user)
{
	return SetPassword(host, user, "");
}

status_t
BKeyStore::SetPasswords(const Entries& changes)
{
	if (changes.empty())
		return B_OK;
	Entries copy(changes);
	return Serve(kChange, &copy);
}

status_t
BKeyStore::GetAllPasswords(Entries* entries)
{
	if (entries == NULL)
		return B_BAD_VALUE;
	entries->clear();
	return Serve(kLoadAll, entries);
}

bool
BKeyStore::IsPersistent()
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fState == kUnknown) {
		Entries none;
		Ask(kProbe, &none);
	}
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
BKeyStore::Serve(Operation operation, Entries* entries)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fState != kMemory) {
		status_t status = Ask(operation, entries);
		if (fState == kKeyring)
			return status;
	}
	return ServeFromMemory(operation, entries);
}

// Runs OPERATION in the keyring, waiting at most its limit: B_OK, or
// B_ENTRY_NOT_FOUND for a lookup that found nothing. On any failure the store
// falls back to memory and the result is B_ERROR.
status_t
BKeyStore::Ask(Operation operation, Entries* entries)
{
	Entries labels;
	if (operation == kChange) {
		for (const auto& [login, password] : *entries) {
			BString label;
			label << fAppName << " " << fItemKind << " for " << login.second.c_str() << "@"
				  << login.first.c_str();
			labels[login] = label.String();
		}
	}
	auto request =
		std::make_shared<Request>(operation, fState == kUnknown, fSchemaName, *entries, labels);
	std::thread worker;
	try {
		worker = std::thread([request] { request->Perform(); });
	} catch (const std::system_error& error) {
		FallBack(std::string("no thread for the keyring call: ") + error.what());
		return B_ERROR;
	}

	std::unique_lock<std::mutex> lock(request->lock);
	auto limit = std::chrono::microseconds(operation == kLoadAll ? kLoadAllTimeout : kTimeout);
	// A batch has the limit again at each answer: a thousand items keep a
	// working daemon busy for long, a stalled one answers none.
	while (!request->done && std::chrono::steady_clock::now() < request->lastAnswer + limit)
		request->finished.wait_until(lock, request->lastAnswer + limit);
	if (!request->done) {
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
	if (operation == kLookup || operation == kLoadAll)
		*entries = request->entries;
	return operation != kLookup || request->exists ? B_OK : B_ENTRY_NOT_FOUND;
}

status_t
BKeyStore::ServeFromMemory(Operation operation, Entries* entries)
{
	if (operation == kLoadAll) {
		*entries = fMemory;
		return B_OK;
	}
	if (operation == kLookup) {
		auto entry = fMemory.find(entries->begin()->first);
		if (entry == fMemory.end())
			return B_ENTRY_NOT_FOUND;
		entries->begin()->second = entry->second;
		return B_OK;
	}
	for (const auto& [login, password] : *entries) {
		if (password.empty())
			fMemory.erase(login);
		else
			fMemory[login] = password;
	}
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
