#include "PasteFilter.h"

#include "PassControl.h"

#include <AppDefs.h>
#include <Clipboard.h>
#include <TextView.h>

PasteFilter::PasteFilter()
	: BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_PASTE)
{
}

filter_result PasteFilter::Filter(BMessage*, BHandler** target)
{
	// The paste is always taken over, so the clear text never shows.
	BTextView* textView = dynamic_cast<BTextView*>(*target);
	PassControl* field = textView != NULL ? dynamic_cast<PassControl*>(textView->Parent()) : NULL;
	BString text;
	if (field == NULL || !textView->IsEditable() || be_clipboard->GetText(&text) != B_OK)
		return B_SKIP_MESSAGE;

	int32 start, end;
	textView->GetSelection(&start, &end);
	for (int32 i = start; i < end; i++)
		field->PopChar();
	field->PushText(text);
	textView->Delete();
	textView->Insert(PassControl::maskOf(text).String());
	return B_SKIP_MESSAGE;
}
