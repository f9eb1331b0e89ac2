// ClipboardFilter: the clipboard filter of the password field, which keeps
// its real text in step with what the clipboard does to the stars.
//
// A paste (Ctrl+V or B_PASTE) never reaches the text view: the clipboard's
// text joins the field's real text and the text view gets one "*" per
// character, in place of the selection. A cut (Ctrl+X or B_CUT) goes on
// and cuts the selected stars, and the real text loses the characters at
// the same places.
#ifndef CLIPBOARD_FILTER_H
#define CLIPBOARD_FILTER_H

#include <MessageFilter.h>

class ClipboardFilter : public BMessageFilter {
public:
	ClipboardFilter();

	filter_result Filter(BMessage* message, BHandler** target) override;
};

#endif
