// myFilter: the key-down filter of the password field. It makes every
// typed character and every Backspace on the field's real text, where the
// text view is about to make it on the stars, and turns a typed key into a
// "*" before the text view sees it.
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
