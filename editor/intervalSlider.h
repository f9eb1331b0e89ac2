// intervalSlider: the editor's check interval. Beside its label it says
// how often the mailbox is checked, while the thumb moves and at rest.
#ifndef INTERVAL_SLIDER_H
#define INTERVAL_SLIDER_H

#include <Slider.h>
#include <String.h>

class intervalSlider : public BSlider {
public:
	intervalSlider(BRect frame, const char* label, BMessage* message);

	const char* UpdateText() const override;

private:
	mutable BString text;
};

#endif
