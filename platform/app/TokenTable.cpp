/*
 * Maps int32 tokens to handlers and to the queues of loopers, behind one mutex that each lookup
 * and change takes. An entry starts in Add with no looper and no queue; SetLooperOf and SetQueue
 * fill those in later and do nothing for a token already removed. Queues go out as shared
 * pointers, so a caller's queue stays valid after its entry is erased.
 */
#include "TokenTable.h"

#include "LooperQueue.h"

TokenTable&
TokenTable::Default()
{
	// Leaked on purpose: no destructor may run under threads still using it.
	static TokenTable* table = new TokenTable;
	return *table;
}

int32
TokenTable::Add(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Remove gives no number back, so a stale token does not find a handler added later.
	int32 token = fNext++;
	fEntries[token] = Entry{handler, -1, NULL};
	return token;
}

void
TokenTable::Remove(int32 token)
{
	std::shared_ptr<BLooper::Queue> queue;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		auto found = fEntries.find(token);
		if (found == fEntries.end())
			return;
		// Moved out before the erase: a queue destroyed under fMutex would deadlock if its
		// destructor came back to this table.
		queue = std::move(found->second.queue);
		fEntries.erase(found);
	}
	// The queue may be released here, outside the table's lock.
}

void
TokenTable::SetLooperOf(int32 token, int32 looperToken)
{
	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fEntries.find(token);
	if (found != fEntries.end())
		found->second.looperToken = looperToken;
}

void
TokenTable::SetQueue(int32 token, std::shared_ptr<BLooper::Queue> queue)
{
	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fEntries.find(token);
	if (found != fEntries.end())
		found->second.queue = std::move(queue);
}

BHandler*
TokenTable::HandlerIn(int32 token, int32 looperToken) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fEntries.find(token);
	if (found == fEntries.end() || found->second.looperToken != looperToken)
		return NULL;
	return found->second.handler;
}

std::shared_ptr<BLooper::Queue>
TokenTable::QueueOf(int32 looperToken) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	auto found = fEntries.find(looperToken);
	if (found == fEntries.end())
		return NULL;
	return found->second.queue;
}

std::shared_ptr<BLooper::Queue>
TokenTable::QueueForThread(thread_id thread) const
{
	std::lock_guard<std::mutex> guard(fMutex);
	for (const auto& [token, entry] : fEntries) {
		// Entries without a queue are passed over; there is no index by thread, so this walks the
		// table.
		if (entry.queue != NULL && entry.queue->thread == thread)
			return entry.queue;
	}
	return NULL;
}
