// ReplySlot: where a sender that waits for a reply finds it. The replier
// (or, when none replies, the end of the message) fills it once; the
// sender may give up waiting first.
#ifndef _REPLY_SLOT_H
#define _REPLY_SLOT_H

#include <Message.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class ReplySlot {
public:
	// Hands the reply over; false when the slot was filled already or the
	// sender no longer waits.
	bool Fill(std::unique_ptr<BMessage> reply);
	// Waits at most timeout microseconds; B_OK with the reply copied into
	// *reply (delivery state included), or B_TIMED_OUT.
	status_t Wait(bigtime_t timeout, BMessage* reply);

private:
	std::mutex fMutex;
	std::condition_variable fFilled;
	std::unique_ptr<BMessage> fReply;
	bool fDone = false;
	bool fAbandoned = false;
};

#endif
