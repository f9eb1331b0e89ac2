// BMessage::Delivery: what the looper knows about a message on its way —
// where it came from, who waits for its reply, whether it was delivered.
// It is made when the message is posted or sent; a message that never
// travelled has none.
#ifndef _MESSAGE_DELIVERY_H
#define _MESSAGE_DELIVERY_H

#include <Message.h>
#include <Messenger.h>

#include "ReplySlot.h"

#include <memory>

struct BMessage::Delivery {
	Delivery() = default;
	// Answers B_NO_REPLY to a sender still waiting: the message ends
	// without a reply (its target quit, or dropped or ignored it).
	~Delivery();

	bool delivered = false;
	bool remote = false;
	bool isReply = false;
	bool dropped = false;
	BPoint dropPoint;
	BPoint dropOffset;
	// The position in the queue of the looper it was posted to.
	uint64 serial = 0;
	// Where replies go when no sender waits (a reply handler).
	BMessenger returnAddress;
	// The sender waiting for the reply, if any.
	std::shared_ptr<ReplySlot> waiting;
	bool replied = false;
	// For a reply: the message it answers.
	std::unique_ptr<BMessage> previous;

	Delivery(const Delivery&) = delete;
	Delivery& operator=(const Delivery&) = delete;
};

#endif
