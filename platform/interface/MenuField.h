// BMenuField: a label and, right of the divider, a field that shows the
// label of its menu's marked item (the menu's name while none is marked).
// A click on the field, or Space or an arrow key while the field has the
// focus, opens the menu below the field; the chosen item is marked and
// invoked as menu items are: to its target, or else to the field's window.
// The field takes part in keyboard navigation (B_NAVIGABLE) while enabled.
#ifndef _MENU_FIELD_H
#define _MENU_FIELD_H

#include <String.h>
#include <View.h>

class BMenu;

class BMenuField : public BView {
public:
	// The field owns the menu.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	~BMenuField() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;

	BMenu* Menu() const;
	void SetLabel(const char* label);
	const char* Label() const;
	void SetDivider(float xCoordinate);
	float Divider() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

private:
	BRect FieldFrame() const;
	const char* FieldText() const;
	void OpenMenu();

	BMenu* fMenu;
	// While the menu is open its own window's thread marks its items: the
	// field shows what it showed when the menu opened.
	bool fMenuOpen = false;
	BString fOpenText;
	BString fLabel;
	float fDivider;
	bool fEnabled = true;
	bool fNavigable;  // B_NAVIGABLE, taken away while disabled
};

#endif
