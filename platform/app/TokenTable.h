// TokenTable: the process-wide table that names handlers by tokens.
//
// Messengers and queued messages hold tokens, never pointers, and resolve
// them at each use: a handler that has been deleted, or a looper that has
// quit, is then simply not found. The table is made on first use and never
// destroyed, so threads that still run while the process exits find it.
#ifndef _TOKEN_TABLE_H
#define _TOKEN_TABLE_H

#include <Looper.h>

#include <memory>
#include <mutex>
#include <unordered_map>

class TokenTable {
public:
	static TokenTable& Default();

	int32 Add(BHandler* handler);
	void Remove(int32 token);
	// Which looper (by token) the handler belongs to; -1 when none.
	void SetLooperOf(int32 token, int32 looperToken);
	// A looper's shared state; it outlives the looper.
	void SetQueue(int32 token, std::shared_ptr<BLooper::Queue> queue);

	// The handler, when it exists and belongs to the looper with that token.
	BHandler* HandlerIn(int32 token, int32 looperToken) const;
	// The queue of a looper that has not quit, or NULL.
	std::shared_ptr<BLooper::Queue> QueueOf(int32 looperToken) const;
	std::shared_ptr<BLooper::Queue> QueueForThread(thread_id thread) const;

private:
	TokenTable() = default;

	struct Entry {
		BHandler* handler;
		int32 looperToken;
		std::shared_ptr<BLooper::Queue> queue;
	};

	mutable std::mutex fMutex;
	std::unordered_map<int32, Entry> fEntries;
	int32 fNext = 1;
};

#endif
