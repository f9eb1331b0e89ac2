// BInvoker: a message and a target; Invoke sends a copy of the message to
// the target, stamped with "when" (system_time(), int64) and "source" (the
// object that invoked, as a pointer).
#ifndef _INVOKER_H
#define _INVOKER_H

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	// The invoker owns the message and deletes the one it replaces.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const { return fMessage; }
	uint32 Command() const;

	// A handler attached to a looper (or a looper, for its own handling).
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper = NULL) const;
	BMessenger Messenger() const { return fMessenger; }
	// Whether SetTarget was called; a control without a target sends to its window.
	bool HasTarget() const { return fHasTarget; }

	// Sends message, or the invoker's own when NULL; B_BAD_VALUE without any.
	virtual status_t Invoke(BMessage* message = NULL);

	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

protected:
	// Invoke's work, with the object that "source" names (a control passes
	// itself, not its BInvoker part, so receivers may cast it back).
	status_t InvokeFrom(const void* source, BMessage* message);

private:
	BMessage* fMessage;
	BMessenger fMessenger;
	bool fHasTarget;
};

#endif
