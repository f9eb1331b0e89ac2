/*
 * Sets a pop-up menu's two modes; Go tracks it at a screen point and invokes the chosen item if
 * asked.
 */
#include <PopUpMenu.h>

#include <MenuItem.h>

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
	: BMenu(name, layout)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
}

BMenuItem*
BPopUpMenu::Go(BPoint screenWhere, bool deliversMessage, bool, bool)
{
	BMenuItem* chosen = _Track(screenWhere);
	if (chosen != nullptr && deliversMessage)
		chosen->Invoke();
	return chosen;
}
