/*
 * Splits the control at the divider: the label on the left, a bevelled field on the right whose
 * inside is filled by a child text view. The child reports back through _TextChanged, _EditEnded
 * and _FocusChanged, and fChanged carries an edit from the first to the second, so that ending an
 * edit without a change sends nothing. The child's place is derived from FieldFrame.
 */
#include <TextControl.h>

#include <TextControlInput.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// The field's border (two bevels) and the white margin inside it.
const float kFieldInsetX = 3;
const float kFieldInsetY = 2;

float
FieldHeightFor(const BView* view)
{
	font_height height;
	view->GetFontHeight(&height);
	// With ascent 9.5 and descent 2.5 this is 12 + 2 + 4 = 18 rows of pixels.
	return std::ceil(height.ascent + height.descent) + 2 + 2 * kFieldInsetY;
}

}  // namespace

// B_NAVIGABLE is withheld from the control and given to the text view, so keyboard navigation
// stops at the field; fNavigable keeps the request for SetEnabled.
BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags & ~B_NAVIGABLE),
	  fText(NULL),
	  fDivider(label != NULL && *label ? StringWidth(label) + 4 : 0),
	  fNavigable((flags & B_NAVIGABLE) != 0)
{
	// Height() is one less than the rows covered, hence the + 1 and - 1. Growing comes first so
	// that FieldFrame gives the child its final height.
	float height = FieldHeightFor(this);
	if (Bounds().Height() + 1 < height)
		ResizeTo(Bounds().Width(), height - 1);

	fText = new TextControlInput(FieldFrame().InsetByCopy(kFieldInsetX, kFieldInsetY),
		B_WILL_DRAW | B_FRAME_EVENTS | (flags & B_NAVIGABLE));
	fText->SetText(text);
	AddChild(fText);
}

BTextControl::~BTextControl()
{
	delete fModificationMessage;
}

void
BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	fText->SetViewColor(IsEnabled() ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
									: tint_color(ViewColor(), B_LIGHTEN_1_TINT));
}

BRect
BTextControl::FieldFrame() const
{
	BRect bounds = Bounds();
	// A divider beyond the right edge is pulled back to it, so the left edge never passes the
	// right.
	return BRect(std::min(fDivider, bounds.right), bounds.top, bounds.right, bounds.bottom);
}

void
BTextControl::PlaceTextView()
{
	BRect frame = FieldFrame().InsetByCopy(kFieldInsetX, kFieldInsetY);
	fText->MoveTo(frame.LeftTop());
	// A field smaller than its insets would give a negative size.
	fText->ResizeTo(std::max(frame.Width(), 0.0f), std::max(frame.Height(), 0.0f));
	fText->SetTextRect(fText->Bounds());
}

void
BTextControl::Draw(BRect)
{
	rgb_color panel = ViewColor();
	if (*Label()) {
		float lineTop = fText->PointAt(0).y;
		font_height height;
		GetFontHeight(&height);
		SetHighColor(LabelColor());
		DrawString(Label(), BPoint(0, fText->Frame().top + lineTop + std::ceil(height.ascent)));
	}

	BRect field = FieldFrame();
	if (!field.IsValid())
		return;
	StrokeBevel(field, tint_color(panel, B_DARKEN_1_TINT), ui_color(B_SHINE_COLOR));
	field.InsetBy(1, 1);
	if (fText->IsFocus() && Window() != NULL && Window()->IsActive()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		StrokeRect(field);
	} else {
		StrokeBevel(field, tint_color(panel, B_DARKEN_4_TINT), panel);
	}
	// The margin takes the text view's colour, so it follows the enabled state without a copy of
	// its own.
	SetHighColor(fText->ViewColor());
	FillRect(field.InsetByCopy(1, 1));
}

void
BTextControl::MouseDown(BPoint)
{
	if (IsEnabled())
		fText->MakeFocus(true);
}

void
BTextControl::MakeFocus(bool focus)
{
	fText->MakeFocus(focus);
}

void
BTextControl::FrameResized(float newWidth, float newHeight)
{
	PlaceTextView();
	BControl::FrameResized(newWidth, newHeight);
}

void
BTextControl::SetEnabled(bool enabled)
{
	if (enabled == IsEnabled())
		return;
	BControl::SetEnabled(enabled);
	fText->MakeEditable(enabled);
	fText->MakeSelectable(enabled);
	uint32 flags = fText->Flags();
	fText->SetFlags(enabled && fNavigable ? flags | B_NAVIGABLE : flags & ~B_NAVIGABLE);
	fText->SetViewColor(enabled ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
								: tint_color(ViewColor(), B_LIGHTEN_1_TINT));
	fText->Invalidate();
}

void
BTextControl::GetPreferredSize(float* width, float* height)
{
	*width = Bounds().Width();
	*height = FieldHeightFor(this) - 1;
}

void
BTextControl::SetText(const char* text)
{
	fText->SetText(text);
	fChanged = false;
}

const char*
BTextControl::Text() const
{
	return fText->Text();
}

void
BTextControl::SetDivider(float xCoordinate)
{
	if (xCoordinate == fDivider)
		return;
	fDivider = xCoordinate;
	PlaceTextView();
	Invalidate();
}

void
BTextControl::SetModificationMessage(BMessage* message)
{
	// Setting the message already held must not delete it.
	if (message != fModificationMessage)
		delete fModificationMessage;
	fModificationMessage = message;
}

void
BTextControl::_TextChanged()
{
	fChanged = true;
	if (fModificationMessage != NULL)
		Invoke(fModificationMessage);
}

void
BTextControl::_EditEnded()
{
	if (!fChanged)
		return;
	// Cleared before sending, so Enter followed by a loss of focus sends the message once.
	fChanged = false;
	Invoke();
}

void
BTextControl::_FocusChanged()
{
	Invalidate(FieldFrame());
}
