// BLocker: a recursive lock. The thread that holds it may lock it again;
// it is released when every Lock() has its Unlock().
#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

class BLocker {
public:
	BLocker();
	BLocker(const char* name);
	BLocker(bool benaphoreStyle);
	BLocker(const char* name, bool benaphoreStyle);
	~BLocker();

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	thread_id LockingThread() const;
	bool IsLocked() const;  // by the calling thread
	int32 CountLocks() const;
	const char* Name() const { return fName; }

	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

private:
	const char* fName;
	mutable std::mutex fMutex;
	std::condition_variable fReleased;
	std::atomic<thread_id> fOwner;
	int32 fCount;
};

#endif
