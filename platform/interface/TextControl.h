// BTextControl: a label and, right of the divider, a white sunken field
// holding a one-line BTextView (TextView()). The text view is the part that
// takes the keyboard focus; the control draws the blue focus mark around
// the field while it has it. When the user has changed the text, Enter or
// moving the focus away sends the control's message; every change sends
// the modification message, when one is set.
//
// The field keeps the frame's position and width; a frame too low for the
// font grows downwards to the font's height.
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

class BTextView;

class BTextControl : public BControl {
public:
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BTextControl() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float newWidth, float newHeight) override;
	void SetEnabled(bool enabled) override;
	void GetPreferredSize(float* width, float* height) override;

	// Sets the shown text; the control's message is not sent for it.
	virtual void SetText(const char* text);
	const char* Text() const;
	BTextView* TextView() const { return fText; }

	void SetDivider(float xCoordinate);
	float Divider() const { return fDivider; }

	// The control owns the message; sent after every change by the user.
	void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	// The layer's own (the text view's): the user changed the text; the
	// user ended an edit (Enter or focus loss).
	void _TextChanged();
	void _EditEnded();
	void _FocusChanged();

private:
	BRect FieldFrame() const;
	void PlaceTextView();

	BTextView* fText;
	float fDivider;
	BMessage* fModificationMessage = NULL;
	bool fChanged = false;
	bool fNavigable;
};

#endif
