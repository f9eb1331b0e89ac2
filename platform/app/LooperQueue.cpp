/*
 * Carries messages from posting threads to the looper's loop. Post numbers and appends a message
 * under fMutex and then bumps the eventfd, which ends the poll in Wait; TakeAll resets the eventfd
 * and moves out the whole backlog at once. Close sets fClosed under the same mutex, so a racing
 * post is either dropped with the backlog or refused. The looper's own lock is a separate one,
 * taken through LockUnlessGone.
 */
#include "LooperQueue.h"

#include "MessageDelivery.h"
#include "TokenTable.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

BLooper::Queue::Queue() : fWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

BLooper::Queue::~Queue()
{
	if (fWakeFd >= 0)
		close(fWakeFd);
}

status_t
BLooper::Queue::Post(std::unique_ptr<BMessage> message, int32 handlerToken)
{
	if (message->_Delivery() == NULL)
		message->_SetDelivery(std::make_shared<BMessage::Delivery>());
	{
		std::lock_guard<std::mutex> guard(fMutex);
		if (fClosed)
			return B_BAD_PORT_ID;
		message->_Delivery()->serial = fSerial++;
		fItems.push_back(Item{std::move(message), handlerToken});
	}
	Wake();
	return B_OK;
}

status_t
BLooper::Queue::PostTo(int32 looperToken, std::unique_ptr<BMessage> message, int32 handlerToken)
{
	std::shared_ptr<Queue> queue = TokenTable::Default().QueueOf(looperToken);
	if (queue == NULL)
		return B_BAD_PORT_ID;
	return queue->Post(std::move(message), handlerToken);
}

std::deque<BLooper::Queue::Item>
BLooper::Queue::TakeAll()
{
	uint64 count;
	// Drained before the items are taken: a post landing between the two steps leaves the eventfd
	// set, so no queued message is slept on.
	[[maybe_unused]] ssize_t drained = read(fWakeFd, &count, sizeof count);
	std::lock_guard<std::mutex> guard(fMutex);
	return std::move(fItems);
}

void
BLooper::Queue::Close()
{
	// Outlives the guard, so the messages are destroyed after fMutex is released.
	std::deque<Item> dropped;
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fClosed = true;
		dropped.swap(fItems);
	}
	Wake();
}

bool
BLooper::Queue::IsClosed() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fClosed;
}

uint64
BLooper::Queue::NextSerial() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fSerial;
}

void
BLooper::Queue::Wake()
{
	uint64 one = 1;
	[[maybe_unused]] ssize_t written = write(fWakeFd, &one, sizeof one);
}

bool
BLooper::Queue::Wait(int descriptor, bigtime_t deadline)
{
	struct pollfd fds[2] = {{fWakeFd, POLLIN, 0}, {descriptor, POLLIN, 0}};
	int timeout = -1;
	if (deadline != B_INFINITE_TIMEOUT) {
		bigtime_t left = deadline - system_time();
		// Round up, so the loop does not wake a little early and spin.
		timeout = left <= 0 ? 0 : (int)min_c<bigtime_t>((left + 999) / 1000, INT32_MAX);
	}
	int count = descriptor >= 0 ? 2 : 1;
	while (poll(fds, count, timeout) < 0 && errno == EINTR) {}
	return descriptor >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

status_t
BLooper::Queue::LockUnlessGone(bigtime_t timeout)
{
	// Asked before locking; afterwards the caller holds the lock either way.
	bool heldAlready = lock.IsLocked();
	status_t status = lock.LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	if (gone && !heldAlready) {
		lock.Unlock();
		return B_BAD_PORT_ID;
	}
	return B_OK;
}
