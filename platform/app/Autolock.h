// BAutolock: holds a BLocker or a BLooper for the lifetime of a scope.
#ifndef _AUTOLOCK_H
#define _AUTOLOCK_H

#include <Locker.h>
#include <Looper.h>

class BAutolock {
public:
	BAutolock(BLocker* locker) : fLocker(locker), fLooper(NULL), fLocked(locker->Lock()) {}
	BAutolock(BLocker& locker) : BAutolock(&locker) {}
	BAutolock(BLooper* looper) : fLocker(NULL), fLooper(looper), fLocked(looper->Lock()) {}
	~BAutolock()
	{
		if (!fLocked)
			return;
		if (fLooper != NULL)
			fLooper->Unlock();
		else
			fLocker->Unlock();
	}

	bool IsLocked() const { return fLocked; }

	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

private:
	BLocker* fLocker;
	BLooper* fLooper;
	bool fLocked;
};

#endif
