// BLooper: a thread with a message queue.
//
// PostMessage appends to the queue under the queue lock and wakes the loop
// (an eventfd). The loop moves the whole queue out under that lock and
// dispatches each message with the queue lock released and the looper lock
// (recursive) held. A looper is named by a token; BMessenger resolves the
// token at each use, so a looper that has quit is found missing instead of
// being touched after it is gone.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <List.h>
#include <Locker.h>
#include <OS.h>

#include <atomic>
#include <memory>

class BMessage;
class BMessenger;

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

// portCapacity is taken for the API's sake: queues grow as needed, so a
// post never blocks and never fails for a full queue.
class BLooper : public BHandler {
public:
	BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	~BLooper() override;

	// Starts the looper's thread and returns its id.
	virtual thread_id Run();
	// Called with the looper locked. Messengers and posts fail from then on
	// and the messages still queued are dropped. From the looper's own
	// thread: the loop ends when the current message's dispatch returns and
	// then deletes the looper (Quit itself returns, the looper is still
	// whole until then). From another thread: lets go of the caller's locks
	// on the looper (so a loop waiting for them can end), waits for the
	// loop's thread to end and deletes the looper.
	virtual void Quit();
	virtual bool QuitRequested();

	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;

	thread_id Thread() const { return fThread; }

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;
	BHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(BHandler* handler) { fPreferred = handler; }

	// Common filters run for every message, before the handler's own.
	virtual void AddCommonFilter(BMessageFilter* filter);
	virtual bool RemoveCommonFilter(BMessageFilter* filter);
	virtual void SetCommonFilterList(BList* filters);
	BList* CommonFilterList() { return &fCommonFilters; }

	// The looper that runs in the calling thread, if any.
	static BLooper* LooperForThread(thread_id thread);

	// Layer hooks for loopers that serve more than their queue (windows).
	// The loop also waits on LoopDescriptor() when it is not negative and
	// calls LoopDescriptorReady() when it becomes readable; it calls
	// LoopTimedOut() when LoopTimeout() (an absolute system_time(), or
	// B_INFINITE_TIMEOUT) has passed; and LoopIdle() after each batch of
	// messages. All three run with the looper locked. A LoopTimeout() that
	// has already passed makes the loop poll without blocking.
	virtual int LoopDescriptor() const { return -1; }
	virtual void LoopDescriptorReady() {}
	virtual bigtime_t LoopTimeout() const { return B_INFINITE_TIMEOUT; }
	virtual void LoopTimedOut() {}
	virtual void LoopIdle() {}
	// Runs the loop in the calling thread instead of a new one (the
	// application's main thread); returns when the loop ends.
	void _RunInCallingThread();
	// Posts a message that already carries its delivery state; takes it
	// over (deletes it when the post fails).
	status_t _PostDelivered(BMessage* message, int32 handlerToken);

	struct Queue;

protected:
	// Makes the looper unreachable and ends its loop, without deleting it;
	// called once, with the lock held (BApplication::Quit).
	void _Retire();

private:
	static int32 _LoopThread(void* looper);
	void Loop();
	void DispatchOne(std::unique_ptr<BMessage> message, int32 handlerToken);
	BHandler* ApplyFilters(BList* filters, BMessage* message, BHandler* target);
	status_t Post(BMessage* message, int32 handlerToken, BHandler* replyTo);
	status_t PostKeepingQueue(std::unique_ptr<BMessage> message, int32 handlerToken);

	// The queue and the looper's lock, shared with messengers (Queue).
	std::shared_ptr<Queue> fQueue;
	// Read by other threads (Thread()) while Run() sets it.
	std::atomic<thread_id> fThread;
	int32 fPriority;
	BMessage* fCurrentMessage;
	BHandler* fPreferred;
	BList fHandlers;
	BList fCommonFilters;
};

#endif
