// PasteFilter: the paste filter of the password field. A paste (Ctrl+V or
// B_PASTE) never reaches the text view: the clipboard's text joins the
// field's real text and the text view gets one "*" per character. Like
// Backspace, a paste over a selection first takes as many characters off
// the end of the real text as the selection holds "*".
#ifndef PASTE_FILTER_H
#define PASTE_FILTER_H

#include <MessageFilter.h>

class PasteFilter : public BMessageFilter {
public:
	PasteFilter();

	filter_result Filter(BMessage* message, BHandler** target) override;
};

#endif
