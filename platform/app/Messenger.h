// BMessenger: the address of a handler in a looper, by token. Sending to a
// target that has gone fails with B_BAD_PORT_ID (or B_BAD_HANDLER) instead
// of touching it.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <Message.h>
#include <SupportDefs.h>

#include <memory>

class BHandler;
class BLooper;

class BMessenger {
public:
	BMessenger();
	// A messenger for a handler (attached to a looper), or for a looper's
	// preferred handler when handler is NULL.
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	// A messenger for a running application of this user, by signature.
	BMessenger(const char* signature, int32 team = -1, status_t* result = NULL);
	BMessenger(const BMessenger& other);
	~BMessenger();

	BMessenger& operator=(const BMessenger& other);
	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

	bool IsValid() const;
	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = NULL,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(BMessage* message, BMessenger replyTo,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	// Waits for the reply; a target that quits without replying (or drops
	// the message) gives B_NO_REPLY as the reply's code. A looper's thread
	// that sends to its own looper gets B_MESSAGE_TO_SELF at once instead of
	// waiting for itself. Replies come from targets in this process only:
	// to a remote target the message is not sent (B_UNSUPPORTED).
	// Posting never blocks (queues have no fixed capacity), so
	// deliveryTimeout has nothing to bound.
	status_t SendMessage(uint32 command, BMessage* reply) const;
	status_t SendMessage(BMessage* message, BMessage* reply,
		bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	int32 _LooperToken() const { return fLooperToken; }
	int32 _HandlerToken() const { return fHandlerToken; }
	const char* _Signature() const;

private:
	status_t Deliver(BMessage* message, std::shared_ptr<BMessage::Delivery> delivery) const;

	int32 fLooperToken;
	int32 fHandlerToken;  // -1: the looper's preferred handler
	char* fSignature;     // a remote application, when not NULL
};

#endif
