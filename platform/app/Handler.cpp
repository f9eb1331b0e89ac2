/*
 * Ties a handler to its looper, its filters and a token in the shared TokenTable. The token is
 * taken at construction and given up at destruction, and _SetLooper keeps the field, the table and
 * the filters in step whenever the looper changes. Messages that no override handles end in
 * MessageReceived, which passes them along the next-handler chain.
 */
#include <Handler.h>

#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>

#include "TokenTable.h"

#include <cstdlib>
#include <cstring>

BHandler::BHandler(const char* name)
	: fName(name != NULL ? strdup(name) : NULL),
	  fLooper(NULL),
	  fNextHandler(NULL),
	  fToken(TokenTable::Default().Add(this))
{
}

BHandler::~BHandler()
{
	if (fLooper != NULL && fLooper != this)
		fLooper->RemoveHandler(this);
	TokenTable::Default().Remove(fToken);
	SetFilterList(NULL);
	free(fName);
}

void
BHandler::MessageReceived(BMessage* message)
{
	if (fNextHandler != NULL) {
		fNextHandler->MessageReceived(message);
		return;
	}
	// Only the last handler in the chain gets here, so a waiting sender gets one answer.
	if (message->IsSourceWaiting())
		message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

void
BHandler::SetName(const char* name)
{
	free(fName);
	fName = name != NULL ? strdup(name) : NULL;
}

const char*
BHandler::Name() const
{
	return fName;
}

void
BHandler::AddFilter(BMessageFilter* filter)
{
	filter->_SetLooper(fLooper);
	fFilters.AddItem(filter);
}

bool
BHandler::RemoveFilter(BMessageFilter* filter)
{
	if (!fFilters.RemoveItem(filter))
		return false;
	// The filter is not deleted; it belongs to the caller again.
	filter->_SetLooper(NULL);
	return true;
}

void
BHandler::SetFilterList(BList* filters)
{
	// The old filters are deleted, so one to be kept must first go through RemoveFilter.
	for (int32 i = 0; i < fFilters.CountItems(); i++)
		delete static_cast<BMessageFilter*>(fFilters.ItemAt(i));
	fFilters.MakeEmpty();
	if (filters == NULL)
		return;
	for (int32 i = 0; i < filters->CountItems(); i++)
		AddFilter(static_cast<BMessageFilter*>(filters->ItemAt(i)));
}

bool
BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = fLooper;
	if (looper == NULL)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved while the lock was awaited.
	if (fLooper != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void
BHandler::UnlockLooper()
{
	// Goes by the present looper: after a removal under the lock, unlock the old looper directly.
	if (fLooper != NULL)
		fLooper->Unlock();
}

void
BHandler::_SetLooper(BLooper* looper)
{
	fLooper = looper;
	// Dispatch looks up handler and looper tokens together; -1 stands for no looper.
	TokenTable::Default().SetLooperOf(fToken, looper != NULL ? looper->_Token() : -1);
	for (int32 i = 0; i < fFilters.CountItems(); i++)
		static_cast<BMessageFilter*>(fFilters.ItemAt(i))->_SetLooper(looper);
}
