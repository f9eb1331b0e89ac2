// BHandler: an object that receives messages inside a looper.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <List.h>
#include <SupportDefs.h>

class BLooper;
class BMessage;
class BMessageFilter;

class BHandler {
public:
	BHandler(const char* name = NULL);
	virtual ~BHandler();

	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper; }
	void SetName(const char* name);
	const char* Name() const;

	void SetNextHandler(BHandler* handler) { fNextHandler = handler; }
	BHandler* NextHandler() const { return fNextHandler; }

	// Filters run, in the order added, before the message reaches this
	// handler. The handler owns the filters in its list.
	virtual void AddFilter(BMessageFilter* filter);
	virtual bool RemoveFilter(BMessageFilter* filter);
	virtual void SetFilterList(BList* filters);
	BList* FilterList() { return &fFilters; }

	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// The handler's token: messengers name their target by it, so a message
	// for a deleted handler is dropped instead of reaching freed memory.
	int32 _Token() const { return fToken; }
	void _SetLooper(BLooper* looper);

	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

private:
	char* fName;
	BLooper* fLooper;
	BHandler* fNextHandler;
	BList fFilters;
	int32 fToken;
};

#endif
