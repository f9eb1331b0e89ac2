// BLocker: a mutex-guarded owner and count. The owner is the kernel kit's
// thread id, so a looper's lock can be asked who holds it.
#include <Locker.h>

#include <OS.h>

#include <chrono>

namespace {

// Waits longer than this (about 31 years) are taken as infinite, so the
// deadline below cannot overflow the clock's range.
const bigtime_t kLongestTimedWait = 1000000000000000LL;

}  // namespace

BLocker::BLocker() : BLocker("some BLocker", true)
{
}

BLocker::BLocker(const char* name) : BLocker(name, true)
{
}

BLocker::BLocker(bool benaphoreStyle) : BLocker("some BLocker", benaphoreStyle)
{
}

BLocker::BLocker(const char* name, bool /*benaphoreStyle*/)
	: fName(name != NULL ? name : ""),
	  fOwner(0),
	  fCount(0)
{
}

BLocker::~BLocker() = default;

bool
BLocker::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BLocker::LockWithTimeout(bigtime_t timeout)
{
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	auto isFree = [this] { return fOwner == 0; };
	if (timeout >= kLongestTimedWait) {
		fReleased.wait(guard, isFree);
	} else {
		auto deadline =
			std::chrono::steady_clock::now() + std::chrono::microseconds(timeout > 0 ? timeout : 0);
		if (!fReleased.wait_until(guard, deadline, isFree))
			return B_TIMED_OUT;
	}
	fOwner = self;
	fCount = 1;
	return B_OK;
}

// An Unlock by a thread that does not hold the lock is ignored.
void
BLocker::Unlock()
{
	thread_id self = find_thread(NULL);
	std::lock_guard<std::mutex> guard(fMutex);
	if (fOwner != self)
		return;
	if (--fCount == 0) {
		fOwner = 0;
		fReleased.notify_one();
	}
}

thread_id
BLocker::LockingThread() const
{
	thread_id owner = fOwner;
	return owner != 0 ? owner : B_ERROR;
}

bool
BLocker::IsLocked() const
{
	return fOwner == find_thread(NULL);
}

int32
BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}
