// BLooper::Queue: the part of a looper that other threads reach through its
// token. It holds the message queue, the eventfd that wakes the loop and the
// looper's lock, and it outlives the looper (messengers share it), so a
// post or a lock that comes after the looper quit fails instead of touching
// freed memory.
#ifndef _LOOPER_QUEUE_H
#define _LOOPER_QUEUE_H

#include <Looper.h>
#include <Message.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

struct BLooper::Queue {
	struct Item {
		std::unique_ptr<BMessage> message;
		int32 handlerToken;  // -1: the looper's preferred handler
	};

	Queue();
	~Queue();

	// Appends the message and wakes the loop; B_BAD_PORT_ID once closed.
	status_t Post(std::unique_ptr<BMessage> message, int32 handlerToken);
	// Resolves a looper's token and posts there.
	static status_t PostTo(int32 looperToken, std::unique_ptr<BMessage> message,
		int32 handlerToken);
	std::deque<Item> TakeAll();
	// Ends the queue: later posts fail and the messages still queued are
	// dropped (their waiting senders get B_NO_REPLY).
	void Close();
	bool IsClosed() const;
	// The serial number the next posted message gets.
	uint64 NextSerial() const;

	void Wake();
	// Waits until a post wakes the queue, the extra descriptor becomes
	// readable or the deadline (system_time) passes; true when the
	// descriptor is readable.
	bool Wait(int descriptor, bigtime_t deadline);

	// Locks the looper unless it has quit (the caller's own recursion on a
	// lock it already holds is always allowed).
	status_t LockUnlessGone(bigtime_t timeout);

	// The looper lock; it lives here so that a thread waiting for it while
	// the looper is deleted wakes up to a lock that still exists.
	BLocker lock;
	// Set, under the lock, when the looper quits; looper is valid before.
	bool gone = false;
	BLooper* looper = NULL;
	// Set when the looper quit from its own thread: the loop deletes it.
	bool deleteByLoop = false;
	std::atomic<thread_id> thread{-1};

	Queue(const Queue&) = delete;
	Queue& operator=(const Queue&) = delete;

private:
	mutable std::mutex fMutex;
	std::deque<Item> fItems;
	bool fClosed = false;
	uint64 fSerial = 1;
	int fWakeFd;
};

#endif
