/*
 * Gives a slider from 1 to 61 its text, kept in a member so the returned pointer outlives the
 * call.
 */
#include "intervalSlider.h"

intervalSlider::intervalSlider(BRect frame, const char* label, BMessage* message)
	: BSlider(frame, "", label, message, 1, 61, B_BLOCK_THUMB, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE)
{
}

const char*
intervalSlider::UpdateText() const
{
	text = "Check every ";
	if (Value() == 1)
		text << "minute";
	else
		text << Value() << " minutes";
	return text.String();
}
