// MenuWindow: the pop-up window an open menu is shown in. It takes all
// pointer and key input while it is open, tells the opener what was chosen
// through a Result, and quits itself.
#ifndef _MENU_WINDOW_H
#define _MENU_WINDOW_H

#include <Window.h>

#include <condition_variable>
#include <memory>
#include <mutex>

class BMenu;
class BMenuItem;

class MenuWindow : public BWindow {
public:
	// What the opener waits for; shared, so either side may go first.
	struct Result {
		std::mutex lock;
		std::condition_variable done;
		bool finished = false;
		BMenuItem* chosen = nullptr;
	};

	MenuWindow(BMenu* menu, BPoint screenWhere, std::shared_ptr<Result> result);
	~MenuWindow() override;

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

	// Detaches the menu, reports the choice and quits (the window's thread).
	void Finish(BMenuItem* chosen);

	// Waits for the result; a window that waits keeps drawing meanwhile.
	static BMenuItem* Wait(const std::shared_ptr<Result>& result);

private:
	void HandBack(BMenuItem* chosen);

	BMenu* fMenu;
	std::shared_ptr<Result> fResult;
};

#endif
