/*
 * Addresses a target either by a pair of tokens in this process or by the signature of another
 * application. Local calls look the tokens up again each time, so a vanished target shows up as an
 * error rather than a stale pointer. Local sends end in Deliver, which posts a copy of the message
 * carrying its delivery state. A synchronous send also puts a ReplySlot into that state and waits
 * on it.
 */
#include <Messenger.h>

#include <Application.h>
#include <Looper.h>

#include "AppSocket.h"
#include "LooperQueue.h"
#include "MessageDelivery.h"
#include "TokenTable.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

BMessenger::BMessenger() : fLooperToken(-1), fHandlerToken(-1), fSignature(NULL)
{
}

// Delegation sets the tokens to -1 first, so a failure leaves an unset messenger. A handler
// attached to one looper but passed with another gives B_MISMATCHED_VALUES.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
	: BMessenger()
{
	status_t status = B_OK;
	if (handler != NULL) {
		BLooper* owner = handler->Looper();
		if (owner == NULL)
			status = B_BAD_HANDLER;
		else if (looper != NULL && looper != owner)
			status = B_MISMATCHED_VALUES;
		else {
			fLooperToken = owner->_Token();
			fHandlerToken = handler->_Token();
		}
	} else if (looper != NULL)
		fLooperToken = looper->_Token();
	else
		status = B_BAD_VALUE;
	if (result != NULL)
		*result = status;
}

// Our own signature names our own application object, without the socket.
BMessenger::BMessenger(const char* signature, int32, status_t* result) : BMessenger()
{
	status_t status;
	if (signature != NULL && be_app != NULL && strcasecmp(signature, be_app->Signature()) == 0) {
		fLooperToken = fHandlerToken = be_app->_Token();
		status = B_OK;
	} else {
		// The signature is kept only if the probe succeeds; otherwise the messenger stays unset.
		status = AppSocket::Probe(signature);
		if (status == B_OK)
			fSignature = strdup(signature);
	}
	if (result != NULL)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other)
	: fLooperToken(other.fLooperToken),
	  fHandlerToken(other.fHandlerToken),
	  fSignature(other.fSignature != NULL ? strdup(other.fSignature) : NULL)
{
}

BMessenger::~BMessenger()
{
	free(fSignature);
}

BMessenger&
BMessenger::operator=(const BMessenger& other)
{
	// Without this check, self-assignment would free the signature and then copy from the freed
	// memory.
	if (this == &other)
		return *this;
	free(fSignature);
	fLooperToken = other.fLooperToken;
	fHandlerToken = other.fHandlerToken;
	fSignature = other.fSignature != NULL ? strdup(other.fSignature) : NULL;
	return *this;
}

bool
BMessenger::operator==(const BMessenger& other) const
{
	// A remote and a local messenger are never equal, while two unset ones are, both holding -1
	// and -1.
	if ((fSignature == NULL) != (other.fSignature == NULL))
		return false;
	if (fSignature != NULL)
		return strcasecmp(fSignature, other.fSignature) == 0;
	return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}

bool
BMessenger::IsValid() const
{
	if (fSignature != NULL)
		return AppSocket::Probe(fSignature) == B_OK;
	std::shared_ptr<BLooper::Queue> queue = TokenTable::Default().QueueOf(fLooperToken);
	if (queue == NULL || queue->IsClosed())
		return false;
	// A negative handler token needs only an open queue, because it means the preferred handler.
	return fHandlerToken < 0
		|| TokenTable::Default().HandlerIn(fHandlerToken, fLooperToken) != NULL;
}

bool
BMessenger::IsTargetLocal() const
{
	// Tells only the kind of address; the target may already be gone.
	return fSignature == NULL && fLooperToken >= 0;
}

BHandler*
BMessenger::Target(BLooper** looper) const
{
	std::shared_ptr<BLooper::Queue> queue = TokenTable::Default().QueueOf(fLooperToken);
	if (looper != NULL)
		*looper = queue != NULL ? queue->looper : NULL;
	// NULL with a looper filled in means either the preferred handler or a handler no longer found
	// there.
	if (queue == NULL || fHandlerToken < 0)
		return NULL;
	return TokenTable::Default().HandlerIn(fHandlerToken, fLooperToken);
}

bool
BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t
BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (fSignature != NULL)
		return B_BAD_VALUE;
	std::shared_ptr<BLooper::Queue> queue = TokenTable::Default().QueueOf(fLooperToken);
	if (queue == NULL)
		return B_BAD_PORT_ID;
	return queue->LockUnlessGone(timeout);
}

status_t
BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t
BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	return SendMessage(message, replyTo != NULL ? BMessenger(replyTo) : BMessenger(), timeout);
}

status_t
BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t) const
{
	if (fSignature != NULL)
		return AppSocket::Send(fSignature, *message);
	auto delivery = std::make_shared<BMessage::Delivery>();
	delivery->returnAddress = replyTo;
	return Deliver(message, std::move(delivery));
}

status_t
BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}

status_t
BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t, bigtime_t replyTimeout) const
{
	*reply = BMessage(B_NO_REPLY);
	if (fSignature != NULL)
		return B_UNSUPPORTED;
	BLooper* current = BLooper::LooperForThread(find_thread(NULL));
	if (current != NULL && current->_Token() == fLooperToken)
		return B_MESSAGE_TO_SELF;
	auto delivery = std::make_shared<BMessage::Delivery>();
	auto waiting = std::make_shared<ReplySlot>();
	// The slot is shared, so it outlives the message: a delivery destroyed unanswered fills it
	// with B_NO_REPLY and ends the wait below.
	delivery->waiting = waiting;
	// The delivery is moved, not copied. A reference kept here would hold off its destructor
	// during the wait, and an ignored message would never wake the sender.
	status_t status = Deliver(message, std::move(delivery));
	if (status != B_OK)
		return status;
	return waiting->Wait(replyTimeout, reply);
}

const char*
BMessenger::_Signature() const
{
	return fSignature;
}

status_t
BMessenger::Deliver(BMessage* message, std::shared_ptr<BMessage::Delivery> delivery) const
{
	std::shared_ptr<BLooper::Queue> queue = TokenTable::Default().QueueOf(fLooperToken);
	if (queue == NULL)
		return B_BAD_PORT_ID;
	if (fHandlerToken >= 0 && TokenTable::Default().HandlerIn(fHandlerToken, fLooperToken) == NULL)
		return B_BAD_HANDLER;
	// The queue gets its own copy, so the caller keeps the message and its delivery state stays
	// unchanged.
	auto copy = std::make_unique<BMessage>(*message);
	copy->_SetDelivery(std::move(delivery));
	return queue->Post(std::move(copy), fHandlerToken);
}
