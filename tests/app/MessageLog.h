// What test handlers received, in order, with a wait for a number of
// entries (the test's watchdog ends a wait that never comes true).
#pragma once

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct LogEntry {
	std::string receiver;
	uint32 what;
	int32 poster;
	int32 sequence;
	bool remote;
	bool locked;  // the receiver's looper was locked by the dispatching thread
};

class MessageLog {
public:
	void Add(const char* receiver, BHandler* handler, const BMessage* message)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fEntries.push_back({receiver != NULL ? receiver : "", message->what,
			message->FindInt32("poster"), message->FindInt32("sequence"), message->IsSourceRemote(),
			handler->Looper() != NULL && handler->Looper()->IsLocked()});
		fChanged.notify_all();
	}

	// Waits until an entry with this code has come; returns all entries.
	std::vector<LogEntry> WaitFor(uint32 what)
	{
		std::unique_lock<std::mutex> guard(fMutex);
		fChanged.wait(guard, [&] {
			for (const LogEntry& entry : fEntries)
				if (entry.what == what)
					return true;
			return false;
		});
		return fEntries;
	}

	std::vector<LogEntry> WaitForCount(size_t count)
	{
		std::unique_lock<std::mutex> guard(fMutex);
		fChanged.wait(guard, [&] { return fEntries.size() >= count; });
		return fEntries;
	}

	void Clear()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fEntries.clear();
	}

	std::vector<LogEntry> Entries()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fEntries;
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	std::vector<LogEntry> fEntries;
};

// A handler that logs what reaches it.
class LoggingHandler : public BHandler {
public:
	LoggingHandler(const char* name, MessageLog& log) : BHandler(name), fLog(log) {}
	void MessageReceived(BMessage* message) override { fLog.Add(Name(), this, message); }

private:
	MessageLog& fLog;
};

// A looper that logs what reaches it and tells when it is deleted.
class LoggingLooper : public BLooper {
public:
	LoggingLooper(const char* name, MessageLog& log, std::atomic<bool>* deleted = NULL)
		: BLooper(name),
		  fLog(log),
		  fDeleted(deleted)
	{
	}
	~LoggingLooper() override
	{
		if (fDeleted != NULL)
			*fDeleted = true;
	}
	void MessageReceived(BMessage* message) override { fLog.Add(Name(), this, message); }

private:
	MessageLog& fLog;
	std::atomic<bool>* fDeleted;
};

// A one-shot signal between threads.
class Latch {
public:
	void Open()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fOpen = true;
		fChanged.notify_all();
	}
	void Wait()
	{
		std::unique_lock<std::mutex> guard(fMutex);
		fChanged.wait(guard, [this] { return fOpen; });
	}

private:
	std::mutex fMutex;
	std::condition_variable fChanged;
	bool fOpen = false;
};
