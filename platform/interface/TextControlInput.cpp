#include <TextControlInput.h>

#include <TextControl.h>

TextControlInput::TextControlInput(BRect frame, uint32 flags)
	: BTextView(frame, "_input_", frame.OffsetToCopy(0, 0), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		flags)
{
}

BTextControl*
TextControlInput::Control() const
{
	return dynamic_cast<BTextControl*>(Parent());
}

void
TextControlInput::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && bytes[0] == B_ENTER) {
		if (Control() != NULL)
			Control()->_EditEnded();
		SelectAll();
		return;
	}
	BTextView::KeyDown(bytes, numBytes);
}

void
TextControlInput::MakeFocus(bool focus)
{
	// The window moves the focus before it tells the view that lost it, so
	// a view losing the focus is no longer IsFocus() here.
	bool wasFocus = IsFocus();
	BTextView::MakeFocus(focus);
	// Coming in, the whole text is selected so typing replaces it.
	if (focus && !wasFocus)
		SelectAll();
	BTextControl* control = Control();
	if (control == NULL)
		return;
	if (!focus)
		control->_EditEnded();
	control->_FocusChanged();
}

void
TextControlInput::WindowActivated(bool active)
{
	BTextView::WindowActivated(active);
	if (IsFocus() && Control() != NULL)
		Control()->_FocusChanged();
}

void
TextControlInput::InsertText(const char* text, int32 length, int32 offset)
{
	BTextView::InsertText(text, length, offset);
	if (Control() != NULL)
		Control()->_TextChanged();
}

void
TextControlInput::DeleteText(int32 fromOffset, int32 toOffset)
{
	BTextView::DeleteText(fromOffset, toOffset);
	if (Control() != NULL)
		Control()->_TextChanged();
}
