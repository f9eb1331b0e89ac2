/*
 * Changes the password field's hidden text before the stars change, because replaceSelection finds
 * its place from the text view's current selection.
 */
#include "ClipboardFilter.h"

#include "PassControl.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include <Message.h>
#include <TextView.h>

ClipboardFilter::ClipboardFilter() : BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE)
{
}

filter_result
ClipboardFilter::Filter(BMessage* message, BHandler** target)
{
	if (message->what != B_PASTE && message->what != B_CUT)
		return B_DISPATCH_MESSAGE;
	BTextView* textView = dynamic_cast<BTextView*>(*target);
	PassControl* field = textView != NULL ? dynamic_cast<PassControl*>(textView->Parent()) : NULL;
	// Outside an editable password field a cut is passed on, but a paste is dropped.
	if (field == NULL || !textView->IsEditable())
		return message->what == B_CUT ? B_DISPATCH_MESSAGE : B_SKIP_MESSAGE;

	if (message->what == B_CUT) {
		field->replaceSelection("");
		return B_DISPATCH_MESSAGE;
	}
	// The paste is always taken over, so the clear text never shows.
	BString text;
	if (be_clipboard->GetText(&text) != B_OK)
		return B_SKIP_MESSAGE;
	field->replaceSelection(text);
	// Deleting earlier would collapse the selection that replaceSelection had to read.
	textView->Delete();
	textView->Insert(PassControl::maskOf(text).String());
	return B_SKIP_MESSAGE;
}
