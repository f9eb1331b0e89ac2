#include "ReplySlot.h"

#include <chrono>

bool
ReplySlot::Fill(std::unique_ptr<BMessage> reply)
{
	{
		std::lock_guard<std::mutex> guard(fMutex);
		if (fDone || fAbandoned)
			return false;
		fReply = std::move(reply);
		fDone = true;
	}
	fFilled.notify_all();
	return true;
}

status_t
ReplySlot::Wait(bigtime_t timeout, BMessage* reply)
{
	std::unique_lock<std::mutex> guard(fMutex);
	auto filled = [this] { return fDone; };
	// Timeouts beyond a year are as good as infinite (and cannot overflow).
	const bigtime_t kYear = 365LL * 24 * 3600 * 1000000;
	if (timeout >= kYear)
		fFilled.wait(guard, filled);
	else if (!fFilled.wait_for(guard, std::chrono::microseconds(timeout), filled)) {
		fAbandoned = true;
		return B_TIMED_OUT;
	}
	// Handed over, not kept: the reply's delivery state (a replier waiting
	// for an answer to it) must end with the caller's copy.
	*reply = *fReply;
	reply->_SetDelivery(fReply->_SharedDelivery());
	fReply.reset();
	return B_OK;
}
