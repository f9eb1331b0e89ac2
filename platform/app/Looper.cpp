// The loop: wait on the queue's eventfd (and the layer's extra descriptor,
// with the layer's deadline), lock the looper, serve the descriptor and the
// deadline, take the whole queue out and dispatch it message by message,
// then LoopIdle, unlock and wait again. Dispatch resolves each message's
// handler token anew, so a message for a handler deleted meanwhile is
// dropped.
#include <Looper.h>

#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>

#include "LooperQueue.h"
#include "MessageDelivery.h"
#include "TokenTable.h"

// Filters that hand a message on from handler to handler stop after this
// many hops (two filters pointing at each other would otherwise spin).
static const int32 kMaxRetargets = 8;

BLooper::BLooper(const char* name, int32 priority, int32)
	: BHandler(name),
	  fQueue(std::make_shared<Queue>()),
	  fThread(-1),
	  fPriority(priority),
	  fCurrentMessage(NULL),
	  fPreferred(NULL)
{
	fQueue->looper = this;
	TokenTable::Default().SetQueue(_Token(), fQueue);
	AddHandler(this);
}

BLooper::~BLooper()
{
	std::shared_ptr<Queue> queue = fQueue;
	queue->lock.Lock();
	if (!queue->gone)
		_Retire();
	for (int32 i = 0; i < fHandlers.CountItems(); i++)
		static_cast<BHandler*>(fHandlers.ItemAt(i))->_SetLooper(NULL);
	fHandlers.MakeEmpty();
	SetCommonFilterList(NULL);
	queue->lock.Unlock();
}

thread_id
BLooper::Run()
{
	if (fThread >= 0)
		return B_BAD_THREAD_STATE;
	thread_id thread =
		spawn_thread(_LoopThread, Name() != NULL ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	fThread = thread;
	fQueue->thread = thread;
	resume_thread(thread);
	return thread;
}

void
BLooper::_RunInCallingThread()
{
	fThread = find_thread(NULL);
	fQueue->thread = fThread.load();
	Loop();
}

int32
BLooper::_LoopThread(void* looper)
{
	static_cast<BLooper*>(looper)->Loop();
	return 0;
}

void
BLooper::Loop()
{
	std::shared_ptr<Queue> queue = fQueue;
	queue->lock.Lock();
	while (!queue->IsClosed()) {
		int descriptor = LoopDescriptor();
		bigtime_t deadline = LoopTimeout();
		queue->lock.Unlock();
		bool descriptorReady = queue->Wait(descriptor, deadline);
		queue->lock.Lock();
		if (descriptorReady && !queue->IsClosed())
			LoopDescriptorReady();
		if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline && !queue->IsClosed())
			LoopTimedOut();
		std::deque<Queue::Item> batch = queue->TakeAll();
		for (Queue::Item& item : batch) {
			if (queue->IsClosed())
				break;
			DispatchOne(std::move(item.message), item.handlerToken);
		}
		if (!queue->IsClosed())
			LoopIdle();
	}
	if (queue->deleteByLoop)
		delete this;
	queue->lock.Unlock();
}

void
BLooper::DispatchOne(std::unique_ptr<BMessage> message, int32 handlerToken)
{
	BHandler* target = handlerToken < 0 ? (fPreferred != NULL ? fPreferred : this)
										: TokenTable::Default().HandlerIn(handlerToken, _Token());
	if (target == NULL)
		return;
	target = ApplyFilters(&fCommonFilters, message.get(), target);
	for (int32 hop = 0; target != NULL && hop < kMaxRetargets; hop++) {
		BHandler* next = ApplyFilters(target->FilterList(), message.get(), target);
		if (next == target)
			break;
		target = next;
	}
	if (target == NULL)
		return;
	message->_Delivery()->delivered = true;
	fCurrentMessage = message.get();
	DispatchMessage(message.get(), target);
	if (fCurrentMessage == NULL)
		message.release();  // detached: the handler owns it now
	fCurrentMessage = NULL;
}

// Returns the handler the message goes on to, or NULL when a filter dropped
// it (or sent it to a handler outside this looper, which it cannot reach).
BHandler*
BLooper::ApplyFilters(BList* filters, BMessage* message, BHandler* target)
{
	// A filter may add or remove filters, itself included, while it runs.
	BList snapshot(*filters);
	for (int32 i = 0; i < snapshot.CountItems(); i++) {
		auto* filter = static_cast<BMessageFilter*>(snapshot.ItemAt(i));
		if (!filters->HasItem(filter) || !filter->_Matches(message))
			continue;
		if (filter->Filter(message, &target) == B_SKIP_MESSAGE)
			return NULL;
		if (target == NULL || target->Looper() != this)
			return NULL;
	}
	return target;
}

void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void
BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage*
BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	fCurrentMessage = NULL;
	return message;
}

void
BLooper::Quit()
{
	std::shared_ptr<Queue> queue = fQueue;
	queue->lock.Lock();
	if (queue->gone) {
		// A second Quit from the loop's own dispatch: already under way.
		queue->lock.Unlock();
		return;
	}
	_Retire();
	if (fThread >= 0 && fThread == find_thread(NULL)) {
		queue->deleteByLoop = true;
		queue->lock.Unlock();
		return;
	}
	// The loop may be waiting for the lock the caller holds; let go of every
	// level of it so the loop can see the closed queue and end.
	while (queue->lock.IsLocked())
		queue->lock.Unlock();
	if (fThread >= 0) {
		status_t ignored;
		wait_for_thread(fThread.load(), &ignored);
	}
	queue->lock.Lock();
	delete this;
	queue->lock.Unlock();
}

void
BLooper::_Retire()
{
	fQueue->gone = true;
	fQueue->Close();
	TokenTable::Default().SetQueue(_Token(), NULL);
}

bool
BLooper::QuitRequested()
{
	return true;
}

status_t
BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t
BLooper::PostMessage(BMessage* message)
{
	return Post(message, _Token(), NULL);
}

status_t
BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

// A NULL handler means the preferred handler, chosen at dispatch.
status_t
BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (handler != NULL && handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	return Post(message, handler != NULL ? handler->_Token() : -1, replyTo);
}

status_t
BLooper::Post(BMessage* message, int32 handlerToken, BHandler* replyTo)
{
	auto copy = std::make_unique<BMessage>(*message);
	auto delivery = std::make_shared<BMessage::Delivery>();
	if (replyTo != NULL)
		delivery->returnAddress = BMessenger(replyTo);
	copy->_SetDelivery(std::move(delivery));
	return PostKeepingQueue(std::move(copy), handlerToken);
}

status_t
BLooper::_PostDelivered(BMessage* message, int32 handlerToken)
{
	return PostKeepingQueue(std::unique_ptr<BMessage>(message), handlerToken);
}

// The queue is held for the whole post: once the message is in, the looper
// may take it, quit and be deleted before the post has woken it.
status_t
BLooper::PostKeepingQueue(std::unique_ptr<BMessage> message, int32 handlerToken)
{
	std::shared_ptr<Queue> queue = fQueue;
	return queue->Post(std::move(message), handlerToken);
}

bool
BLooper::Lock()
{
	return fQueue->LockUnlessGone(B_INFINITE_TIMEOUT) == B_OK;
}

void
BLooper::Unlock()
{
	fQueue->lock.Unlock();
}

status_t
BLooper::LockWithTimeout(bigtime_t timeout)
{
	return fQueue->LockUnlessGone(timeout);
}

bool
BLooper::IsLocked() const
{
	return fQueue->lock.IsLocked();
}

thread_id
BLooper::LockingThread() const
{
	return fQueue->lock.LockingThread();
}

int32
BLooper::CountLocks() const
{
	return fQueue->lock.CountLocks();
}

void
BLooper::AddHandler(BHandler* handler)
{
	if (handler->Looper() != NULL)
		return;
	handler->_SetLooper(this);
	fHandlers.AddItem(handler);
}

bool
BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == this || !fHandlers.RemoveItem(handler))
		return false;
	handler->_SetLooper(NULL);
	if (fPreferred == handler)
		fPreferred = NULL;
	return true;
}

int32
BLooper::CountHandlers() const
{
	return fHandlers.CountItems();
}

BHandler*
BLooper::HandlerAt(int32 index) const
{
	return static_cast<BHandler*>(fHandlers.ItemAt(index));
}

int32
BLooper::IndexOf(BHandler* handler) const
{
	return fHandlers.IndexOf(handler);
}

void
BLooper::AddCommonFilter(BMessageFilter* filter)
{
	filter->_SetLooper(this);
	fCommonFilters.AddItem(filter);
}

bool
BLooper::RemoveCommonFilter(BMessageFilter* filter)
{
	if (!fCommonFilters.RemoveItem(filter))
		return false;
	filter->_SetLooper(NULL);
	return true;
}

void
BLooper::SetCommonFilterList(BList* filters)
{
	for (int32 i = 0; i < fCommonFilters.CountItems(); i++)
		delete static_cast<BMessageFilter*>(fCommonFilters.ItemAt(i));
	fCommonFilters.MakeEmpty();
	if (filters == NULL)
		return;
	for (int32 i = 0; i < filters->CountItems(); i++)
		AddCommonFilter(static_cast<BMessageFilter*>(filters->ItemAt(i)));
}

BLooper*
BLooper::LooperForThread(thread_id thread)
{
	std::shared_ptr<Queue> queue = TokenTable::Default().QueueForThread(thread);
	return queue != NULL ? queue->looper : NULL;
}
