/*
 * Shows a menu's current choice in a bordered field beside a label, and opens that menu on a click
 * or a key press. Mouse and keyboard input both end in OpenMenu, which tracks the menu and then
 * invokes the chosen item. FieldFrame gives the rectangle that drawing, hit testing and the menu's
 * position share. FieldText gives the text, taken from the copy in fOpenText while the menu is
 * open.
 */
#include <MenuField.h>

#include <Menu.h>
#include <MenuItem.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

// The menu must not be null, since the body calls it at once. The divider lies 4 units past the
// end of the label; a null or empty label puts it at 0, so the field then fills the whole view.
BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fMenu(menu),
	  fLabel(label),
	  fDivider(label != NULL && *label ? StringWidth(label) + 4 : 0),
	  fNavigable((flags & B_NAVIGABLE) != 0)
{
	fMenu->_SetHome(this);
}

BMenuField::~BMenuField()
{
	delete fMenu;
}

void
BMenuField::AttachedToWindow()
{
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
	SetLowColor(ViewColor());
}

BRect
BMenuField::FieldFrame() const
{
	BRect bounds = Bounds();
	// A divider beyond the right edge is pulled back to it: with a right edge of 100 and a divider
	// of 150, the field's left becomes 100 rather than passing its right.
	return BRect(std::min(fDivider, bounds.right), bounds.top, bounds.right, bounds.bottom);
}

const char*
BMenuField::FieldText() const
{
	if (fMenuOpen)
		return fOpenText.String();
	// A menu that does not take its label from the marked item shows its own name here, even if an
	// item is marked.
	BMenuItem* marked = fMenu->IsLabelFromMarked() ? fMenu->FindMarked() : NULL;
	return marked != NULL ? marked->Label() : fMenu->Name();
}

// A raised face with a dark edge, the text at its left and a small
// downward arrow at its right; the focus is a blue line under the text.
void
BMenuField::Draw(BRect)
{
	rgb_color panel = ViewColor();
	rgb_color text =
		fEnabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(panel, B_DISABLED_LABEL_TINT);
	font_height height;
	GetFontHeight(&height);
	BRect bounds = Bounds();
	// Centres the line of text in the view: with 21 pixel rows, ascent 10 and descent 3, (21 - 13)
	// / 2 + 10 gives 14.
	float baseline =
		std::floor((bounds.Height() + 1 - (height.ascent + height.descent)) / 2 + height.ascent);
	SetHighColor(text);
	if (!fLabel.IsEmpty())
		DrawString(fLabel.String(), BPoint(0, baseline));

	BRect field = FieldFrame();
	if (!field.IsValid())
		return;
	SetHighColor(tint_color(panel, fEnabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeRect(field);
	field.InsetBy(1, 1);
	rgb_color face = tint_color(panel, B_LIGHTEN_1_TINT);
	SetHighColor(face);
	FillRect(field);
	BeginLineArray(4);
	AddLine(field.LeftBottom(), field.LeftTop(), ui_color(B_SHINE_COLOR));
	AddLine(field.LeftTop(), field.RightTop(), ui_color(B_SHINE_COLOR));
	// The dark lines start and end one pixel in, which leaves the top right and bottom left
	// corners to the light ones.
	AddLine(field.RightTop() + BPoint(0, 1), field.RightBottom(),
		tint_color(panel, B_DARKEN_2_TINT));
	AddLine(field.RightBottom(), field.LeftBottom() + BPoint(1, 0),
		tint_color(panel, B_DARKEN_2_TINT));
	EndLineArray();

	float arrowX = field.right - 10;
	float arrowY = std::floor((field.top + field.bottom) / 2) - 1;
	SetHighColor(text);
	FillTriangle(BPoint(arrowX, arrowY), BPoint(arrowX + 6, arrowY),
		BPoint(arrowX + 3, arrowY + 3));

	float textX = field.left + 5;
	// Text blends into the low colour, so it must match the face here and go back to the panel
	// colour for the label in the next Draw.
	SetLowColor(face);
	DrawString(FieldText(), BPoint(textX, baseline));
	SetLowColor(panel);
	if (IsFocus() && Window() != NULL && Window()->IsActive()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		float width = StringWidth(FieldText());
		StrokeLine(BPoint(textX, baseline + 2), BPoint(textX + width - 1, baseline + 2));
	}
}

void
BMenuField::MouseDown(BPoint where)
{
	if (fEnabled && FieldFrame().Contains(where))
		OpenMenu();
}

void
BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && fEnabled) {
		switch (bytes[0]) {
			case B_SPACE:
			case B_ENTER:
			case B_UP_ARROW:
			case B_DOWN_ARROW: OpenMenu(); return;
		}
	}
	BView::KeyDown(bytes, numBytes);
}

// The menu opens below the field and the window keeps drawing while it is
// open; the field shows the choice (the menu redraws its home) and the
// chosen item is invoked once the menu is gone.
void
BMenuField::OpenMenu()
{
	BRect field = FieldFrame();
	BPoint where = ConvertToScreen(BPoint(field.left, field.bottom + 1));
	// The text has to be copied before fMenuOpen is set, because FieldText returns the copy from
	// then on.
	fOpenText = FieldText();
	fMenuOpen = true;
	BMenuItem* chosen = fMenu->_Track(where);
	fMenuOpen = false;
	if (chosen != NULL)
		chosen->Invoke();
}

void
BMenuField::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	Invalidate();
}

void
BMenuField::WindowActivated(bool active)
{
	if (IsFocus())
		Invalidate();
	BView::WindowActivated(active);
}

BMenu*
BMenuField::Menu() const
{
	return fMenu;
}

void
BMenuField::SetLabel(const char* label)
{
	if (fLabel == (label != NULL ? label : ""))
		return;
	fLabel = label;
	Invalidate();
}

const char*
BMenuField::Label() const
{
	return fLabel.String();
}

void
BMenuField::SetDivider(float xCoordinate)
{
	if (xCoordinate == fDivider)
		return;
	fDivider = xCoordinate;
	Invalidate();
}

float
BMenuField::Divider() const
{
	return fDivider;
}

// A disabled field is passed over by keyboard navigation.
void
BMenuField::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// B_NAVIGABLE comes back only for a field that was created with it.
	SetFlags(enabled && fNavigable ? Flags() | B_NAVIGABLE : Flags() & ~B_NAVIGABLE);
	if (!enabled && IsFocus())
		MakeFocus(false);
	Invalidate();
}

bool
BMenuField::IsEnabled() const
{
	return fEnabled;
}
