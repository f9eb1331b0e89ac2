// The delivery half of BMessage: where a message came from and how it is
// answered. A reply reaches a waiting sender through its ReplySlot, or is
// sent to the reply handler the sender named.
#include "MessageDelivery.h"

#include "LooperQueue.h"

BMessage::Delivery::~Delivery()
{
	if (waiting != NULL && !replied)
		waiting->Fill(std::make_unique<BMessage>(B_NO_REPLY));
}

void
BMessage::_SetDelivery(std::shared_ptr<Delivery> delivery)
{
	fDelivery = std::move(delivery);
}

bool
BMessage::WasDelivered() const
{
	return fDelivery != NULL && fDelivery->delivered;
}

bool
BMessage::IsSourceWaiting() const
{
	return fDelivery != NULL && fDelivery->waiting != NULL && !fDelivery->replied;
}

bool
BMessage::IsSourceRemote() const
{
	return fDelivery != NULL && fDelivery->remote;
}

bool
BMessage::IsReply() const
{
	return fDelivery != NULL && fDelivery->isReply;
}

const BMessage*
BMessage::Previous() const
{
	return fDelivery != NULL ? fDelivery->previous.get() : NULL;
}

bool
BMessage::WasDropped() const
{
	return fDelivery != NULL && fDelivery->dropped;
}

BPoint
BMessage::DropPoint(BPoint* offset) const
{
	if (!WasDropped())
		return BPoint(-1, -1);
	if (offset != NULL)
		*offset = fDelivery->dropOffset;
	return fDelivery->dropPoint;
}

BMessenger
BMessage::ReturnAddress() const
{
	return fDelivery != NULL ? fDelivery->returnAddress : BMessenger();
}

status_t
BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t
BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t)
{
	return _Reply(reply, replyTo != NULL ? BMessenger(replyTo) : BMessenger(), NULL);
}

status_t
BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t, bigtime_t replyTimeout)
{
	auto waiting = std::make_shared<ReplySlot>();
	status_t status = _Reply(reply, BMessenger(), waiting);
	if (status != B_OK)
		return status;
	return waiting->Wait(replyTimeout, replyToReply);
}

// Posting never blocks here (queues have no fixed capacity), so the send
// time-outs of the SendReply forms have nothing to bound.
status_t
BMessage::_Reply(BMessage* reply, BMessenger replyTo, std::shared_ptr<ReplySlot> waitForAnswer)
{
	Delivery* delivery = fDelivery.get();
	if (delivery == NULL || (delivery->waiting == NULL && !delivery->returnAddress.IsValid()))
		return B_BAD_REPLY;
	if (delivery->replied)
		return B_DUPLICATE_REPLY;
	delivery->replied = true;

	auto answer = std::make_unique<BMessage>(*reply);
	auto state = std::make_shared<Delivery>();
	state->isReply = true;
	state->returnAddress = replyTo;
	state->waiting = std::move(waitForAnswer);
	state->previous = std::make_unique<BMessage>(*this);
	state->previous->_SetDelivery(NULL);
	answer->_SetDelivery(std::move(state));

	if (delivery->waiting != NULL)
		return delivery->waiting->Fill(std::move(answer)) ? B_OK : B_TIMED_OUT;
	const BMessenger& target = delivery->returnAddress;
	return BLooper::Queue::PostTo(target._LooperToken(), std::move(answer), target._HandlerToken());
}
