// BAlert: a small modal window with a text and up to three buttons.
#ifndef _ALERT_H
#define _ALERT_H

#include <Invoker.h>
#include <Window.h>

#include <memory>

#include <string>
#include <vector>

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

enum button_width {
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
		const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
		alert_type type = B_INFO_ALERT);

	// Shows the alert, waits until a button is pressed, deletes the alert and
	// returns the button's index. Enter presses the last (default) button,
	// Escape the first when there are several, unless a button has Escape
	// as its shortcut. Callable from any thread, also before any window runs.
	// Where nobody can answer it (no display, or the headless one), the
	// alert is written to standard error and answered with its default
	// button at once. A quit signal or the display's loss answers it as
	// Escape does, while it waits or before it is shown (then on standard
	// error), so that the quit goes on.
	int32 Go();
	// Shows the alert and returns at once; the button pressed is told by
	// a copy of the invoker's message with its index as "which" (without a
	// display, the default button at once). The alert owns the invoker.
	status_t Go(BInvoker* invoker);
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;
	// A key that presses the button at index (0 for none); it comes before
	// Escape's usual meaning, so SetShortcut(last, B_ESCAPE) makes Escape and
	// Enter both press the default button.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;

private:
	struct Result;

	void Finish(int32 index);
	void TellInvoker(int32 index);
	int32 ButtonForKey(char key) const;
	int32 EscapeAnswer() const;
	int32 AnswerWithoutDisplay(int32 answer, const char* why);

	std::shared_ptr<Result> fResult;
	std::unique_ptr<BInvoker> fInvoker;
	std::string fText;
	std::vector<std::string> fLabels;
	char fShortcuts[3] = {0, 0, 0};
	int32 fButtonCount = 0;
};

#endif
