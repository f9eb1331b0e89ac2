/*
 * Holds the criteria of a filter and tests messages against them. _Matches compares code, delivery
 * and source; Filter then hands a message to the hook, which may change the target. Filter does
 * not repeat the test, so _Matches has to be asked first.
 */
#include <MessageFilter.h>

#include <Message.h>

BMessageFilter::BMessageFilter(uint32 what, filter_hook hook)
	: fDelivery(B_ANY_DELIVERY),
	  fSource(B_ANY_SOURCE),
	  fWhat(what),
	  fAnyCommand(false),
	  fHook(hook),
	  fLooper(NULL)
{
}

// The 0 in fWhat is a placeholder, as fAnyCommand makes _Matches skip the code test. A filter
// built with an explicit code of 0 still matches that code only.
BMessageFilter::BMessageFilter(message_delivery delivery, message_source source, filter_hook hook)
	: fDelivery(delivery),
	  fSource(source),
	  fWhat(0),
	  fAnyCommand(true),
	  fHook(hook),
	  fLooper(NULL)
{
}

BMessageFilter::BMessageFilter(message_delivery delivery, message_source source, uint32 what,
	filter_hook hook)
	: fDelivery(delivery),
	  fSource(source),
	  fWhat(what),
	  fAnyCommand(false),
	  fHook(hook),
	  fLooper(NULL)
{
}

// A copy filters the same messages but belongs to no looper yet.
BMessageFilter::BMessageFilter(const BMessageFilter& other)
	: fDelivery(other.fDelivery),
	  fSource(other.fSource),
	  fWhat(other.fWhat),
	  fAnyCommand(other.fAnyCommand),
	  fHook(other.fHook),
	  fLooper(NULL)
{
}

BMessageFilter::~BMessageFilter()
{
}

BMessageFilter&
BMessageFilter::operator=(const BMessageFilter& other)
{
	fDelivery = other.fDelivery;
	fSource = other.fSource;
	fWhat = other.fWhat;
	fAnyCommand = other.fAnyCommand;
	fHook = other.fHook;
	// fLooper is left alone: the assigned filter keeps its own looper.
	return *this;
}

filter_result
BMessageFilter::Filter(BMessage* message, BHandler** target)
{
	if (fHook == NULL)
		return B_DISPATCH_MESSAGE;
	return fHook(message, target, this);
}

bool
BMessageFilter::_Matches(const BMessage* message) const
{
	if (!fAnyCommand && message->what != fWhat)
		return false;
	// A message without delivery state counts as programmed and local, since WasDropped and
	// IsSourceRemote both return false for it.
	if ((fDelivery == B_DROPPED_DELIVERY && !message->WasDropped())
		|| (fDelivery == B_PROGRAMMED_DELIVERY && message->WasDropped()))
		return false;
	if ((fSource == B_REMOTE_SOURCE && !message->IsSourceRemote())
		|| (fSource == B_LOCAL_SOURCE && message->IsSourceRemote()))
		return false;
	return true;
}
