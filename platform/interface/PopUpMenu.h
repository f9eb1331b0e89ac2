// BPopUpMenu: a menu that opens where it is asked to and waits for a choice.
// By default it is in radio mode and its superitem (or menu field) shows the
// label of its marked item.
#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
		menu_layout layout = B_ITEMS_IN_COLUMN);

	// Shows the menu with its top-left corner at screenWhere and returns the
	// chosen item, or NULL when the menu was dismissed (a click outside it,
	// Escape). With deliversMessage the chosen item is also invoked. Blocks
	// the caller (async is not supported and behaves as false); a window
	// that calls it keeps its drawing up to date meanwhile.
	BMenuItem* Go(BPoint screenWhere, bool deliversMessage = false, bool openAnyway = false,
		bool async = false);
};

#endif
