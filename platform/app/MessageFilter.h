// BMessageFilter: looks at a message before its handler does, and may drop
// it (B_SKIP_MESSAGE) or send it on (B_DISPATCH_MESSAGE), possibly to
// another handler by changing *target.
#ifndef _MESSAGE_FILTER_H
#define _MESSAGE_FILTER_H

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;
class BMessageFilter;

enum filter_result {
	B_SKIP_MESSAGE,
	B_DISPATCH_MESSAGE,
};

typedef filter_result (*filter_hook)(BMessage* message, BHandler** target, BMessageFilter* filter);

enum message_delivery {
	B_ANY_DELIVERY,
	B_DROPPED_DELIVERY,
	B_PROGRAMMED_DELIVERY,
};

enum message_source {
	B_ANY_SOURCE,
	B_REMOTE_SOURCE,
	B_LOCAL_SOURCE,
};

class BMessageFilter {
public:
	BMessageFilter(uint32 what, filter_hook hook = NULL);
	BMessageFilter(message_delivery delivery, message_source source, filter_hook hook = NULL);
	BMessageFilter(message_delivery delivery, message_source source, uint32 what,
		filter_hook hook = NULL);
	BMessageFilter(const BMessageFilter& other);
	virtual ~BMessageFilter();

	BMessageFilter& operator=(const BMessageFilter& other);

	// Called only for messages that match the filter's delivery, source and
	// code; the default calls the hook, or dispatches when there is none.
	virtual filter_result Filter(BMessage* message, BHandler** target);

	message_delivery MessageDelivery() const { return fDelivery; }
	message_source MessageSource() const { return fSource; }
	uint32 Command() const { return fWhat; }
	bool FiltersAnyCommand() const { return fAnyCommand; }
	BLooper* Looper() const { return fLooper; }

	// Whether the filter applies to the message at all.
	bool _Matches(const BMessage* message) const;
	void _SetLooper(BLooper* looper) { fLooper = looper; }

private:
	message_delivery fDelivery;
	message_source fSource;
	uint32 fWhat;
	bool fAnyCommand;
	filter_hook fHook;
	BLooper* fLooper;
};

#endif
