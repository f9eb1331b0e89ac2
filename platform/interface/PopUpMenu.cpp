#include <PopUpMenu.h>

#include <MenuItem.h>

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool autoRename, menu_layout layout)
	:
	BMenu(name, layout),
	fAutoRename(autoRename)
{
	SetRadioMode(radioMode);
}

BMenuItem* BPopUpMenu::Go(BPoint screenWhere, bool deliversMessage, bool, bool)
{
	BMenuItem* chosen = _Track(screenWhere);
	if (chosen == nullptr)
		return nullptr;
	if (fAutoRename && Superitem() != nullptr)
		Superitem()->SetLabel(chosen->Label());
	if (deliversMessage)
		chosen->Invoke();
	return chosen;
}

void BPopUpMenu::SetAutoRename(bool on)
{
	fAutoRename = on;
}

bool BPopUpMenu::IsAutoRename() const
{
	return fAutoRename;
}
