/*
 * Keeps a message as a template and a messenger as its destination. Sending leaves the template
 * untouched, because InvokeFrom stamps a copy on the stack, so one message serves any number of
 * invocations. Invoke only supplies the BInvoker itself as the source.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

BInvoker::BInvoker() : fMessage(NULL), fHasTarget(false)
{
}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
	: fMessage(message),
	  fHasTarget(false)
{
	if (handler != NULL || looper != NULL)
		SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : fMessage(message), fHasTarget(false)
{
	SetTarget(target);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t
BInvoker::SetMessage(BMessage* message)
{
	// Setting the message already held must not delete it, or fMessage would dangle.
	if (message != fMessage)
		delete fMessage;
	fMessage = message;
	return B_OK;
}

uint32
BInvoker::Command() const
{
	return fMessage ? fMessage->what : 0;
}

status_t
BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	status_t result = B_OK;
	fMessenger = BMessenger(handler, looper, &result);
	// Records that a target was asked for, even when result reports an error; two NULLs clear it
	// again.
	fHasTarget = handler != NULL || looper != NULL;
	return result;
}

status_t
BInvoker::SetTarget(BMessenger messenger)
{
	fMessenger = messenger;
	fHasTarget = true;
	return B_OK;
}

bool
BInvoker::IsTargetLocal() const
{
	return fMessenger.IsTargetLocal();
}

BHandler*
BInvoker::Target(BLooper** looper) const
{
	return fMessenger.Target(looper);
}

status_t
BInvoker::Invoke(BMessage* message)
{
	return InvokeFrom(this, message);
}

status_t
BInvoker::InvokeFrom(const void* source, BMessage* message)
{
	if (message == NULL)
		message = fMessage;
	if (message == NULL)
		return B_BAD_VALUE;

	BMessage copy(*message);
	// Adding to an existing name appends a second value, so old stamps in a passed message go
	// first.
	copy.RemoveName("when");
	copy.RemoveName("source");
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", source);
	return fMessenger.SendMessage(&copy);
}
