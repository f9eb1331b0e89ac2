// myFilter: the key-down filter of the password field. It records every
// typed character in the field's real text and turns the key into a "*"
// before the text view sees it.
#ifndef MY_FILTER_H
#define MY_FILTER_H

#include <MessageFilter.h>

class myFilter : public BMessageFilter {
public:
	myFilter();
	~myFilter() override;

	filter_result Filter(BMessage* message, BHandler** target) override;
};

#endif
