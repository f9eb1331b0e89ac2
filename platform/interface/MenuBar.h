// BMenuBar: a row of menus across the top of a window. A click on a title
// (or F10, for the first) opens its menu below it; Left and Right in an
// open menu go over to the menu beside it; the chosen item is invoked.
#ifndef _MENU_BAR_H
#define _MENU_BAR_H

#include <Menu.h>

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;

	// The item whose shortcut is key with these modifiers, at any depth.
	BMenuItem* _FindShortcut(char key, uint32 modifiers) const;
	// From the keyboard (F10): opens the first menu, with no item highlighted.
	void _OpenFirstMenu();

private:
	void OpenItem(BMenuItem* item);

	bool fResizeToFit;
};

#endif
