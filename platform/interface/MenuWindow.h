// MenuWindow: the pop-up window an open menu is shown in. It takes all
// pointer and key input while it is open, tells the opener what was chosen
// through a Result, and quits itself.
#ifndef _MENU_WINDOW_H
#define _MENU_WINDOW_H

#include <ModalResult.h>
#include <Window.h>

#include <memory>

class BMenu;
class BMenuItem;

class MenuWindow : public BWindow {
public:
	// The item chosen, or none.
	using Result = ModalResult<BMenuItem*>;

	MenuWindow(BMenu* menu, BPoint screenWhere, std::shared_ptr<Result> result);
	~MenuWindow() override;

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

	// Detaches the menu, reports the choice and quits (the window's thread).
	void Finish(BMenuItem* chosen);

private:
	void HandBack(BMenuItem* chosen);

	BMenu* fMenu;
	std::shared_ptr<Result> fResult;
};

#endif
