#include <Alert.h>

#include <Button.h>
#include <Message.h>
#include <StringView.h>

#include <DisplayBackend.h>
#include <Messenger.h>
#include <ModalResult.h>
#include <QuitSignals.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

static const uint32 kButtonPressed = '_ABP';
static const float kStripeWidth = 30;
static const float kTextLeft = 45;
static const float kMargin = 10;
static const float kButtonHeight = 24;
static const float kUsualButtonWidth = 75;
static const float kMinWidth = 310;
static const float kMaxTextWidth = 400;

// The index of the button pressed.
struct BAlert::Result : ModalResult<int32> {};

// The text's lines, broken at blanks to fit the alert.
static std::vector<std::string>
WrapText(const char* text)
{
	// The outer loop takes one paragraph per newline, the inner one adds words while the line
	// fits. NULL or empty text still gives one empty line, and "a\n" gives "a" and an empty line,
	// because start = 2 still equals the size.
	std::vector<std::string> lines;
	std::string all = text != nullptr ? text : "";
	size_t start = 0;
	do {
		size_t end = all.find('\n', start);
		std::string paragraph = all.substr(start, end == std::string::npos ? end : end - start);
		// One past the size marks the end, as a start equal to the size still stands for a last,
		// empty paragraph.
		start = end == std::string::npos ? all.size() + 1 : end + 1;
		std::string line;
		size_t word = 0;
		while (word <= paragraph.size()) {
			size_t blank = paragraph.find(' ', word);
			std::string next =
				paragraph.substr(word, blank == std::string::npos ? blank : blank - word);
			std::string joined = line.empty() ? next : line + " " + next;
			// A word wider than the limit is not split: with the line empty it is taken whole, and
			// the next word starts a new line.
			if (!line.empty() && be_plain_font->StringWidth(joined.c_str()) > kMaxTextWidth) {
				lines.push_back(line);
				line = next;
			} else {
				line = joined;
			}
			if (blank == std::string::npos)
				break;
			word = blank + 1;
		}
		lines.push_back(line);
	} while (start <= all.size());
	return lines;
}

static float
ButtonWidth(const char* label, button_width mode, float widest)
{
	// The 20 is room around the label. The constructor's widest already includes it, so it is not
	// added again below.
	float fromLabel = be_plain_font->StringWidth(label) + 20;
	switch (mode) {
		case B_WIDTH_FROM_LABEL: return fromLabel;
		case B_WIDTH_FROM_WIDEST: return std::max(widest, kUsualButtonWidth);
		default: return std::max(fromLabel, kUsualButtonWidth);
	}
}

// Sized for its text and buttons, a little above the middle of the screen.
static BRect
AlertFrame(float width, float height)
{
	BRect screen = DisplayBackend::Default()->ScreenFrame();
	float left = std::floor((screen.Width() - width) / 2);
	// A third of the spare height goes above the alert: with 900 to spare, 300 lie above and 600
	// below.
	float top = std::floor((screen.Height() - height) / 3);
	return BRect(left, top, left + width, top + height);
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type)
	: BWindow(BRect(0, 0, 0, 0), title, B_MODAL_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
	  fResult(std::make_shared<Result>()),
	  fText(text != nullptr ? text : "")
{
	// These pointers belong to the caller and serve only during construction; fLabels keeps copies
	// for later. The first NULL ends the list, so a button2 after a NULL button1 is ignored.
	std::vector<const char*> labels;
	for (const char* label : {button0, button1, button2}) {
		if (label == nullptr)
			break;
		labels.push_back(label);
		fLabels.push_back(label);
	}
	fButtonCount = (int32)labels.size();
	float widest = 0;
	for (const char* label : labels)
		widest = std::max(widest, be_plain_font->StringWidth(label) + 20);
	float buttonsWidth = 0;
	// Each button brings one margin with it. Three of the usual width take 3 * (75 + 10) = 255,
	// and with the 45 on the left that is 300, so the minimum width of 310 decides.
	for (const char* label : labels)
		buttonsWidth += ButtonWidth(label, width, widest) + kMargin;

	std::vector<std::string> lines = WrapText(text);
	font_height metrics;
	be_plain_font->GetHeight(&metrics);
	float lineHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 1;
	float textWidth = 0;
	for (const std::string& line : lines)
		textWidth = std::max(textWidth, be_plain_font->StringWidth(line.c_str()));
	float alertWidth =
		std::ceil(std::max({kMinWidth, kTextLeft + textWidth + kMargin, kTextLeft + buttonsWidth}));
	// Two lines of height 15 end at 10 + 30 = 40, which makes the alert 40 + 10 + 24 + 10 = 84
	// high and puts the buttons from 50 to 74.
	float textBottom = kMargin + lines.size() * lineHeight;
	float alertHeight = textBottom + kMargin + kButtonHeight + kMargin;
	BRect frame = AlertFrame(alertWidth, alertHeight);
	// The window was created with an empty frame, since its size is known only after the text has
	// been measured.
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());

	BView* stripe = new BView(BRect(0, 0, kStripeWidth - 1, alertHeight), "", B_FOLLOW_NONE, 0);
	stripe->SetViewColor(184, 184, 184);
	AddChild(stripe);
	for (size_t i = 0; i < lines.size(); i++) {
		float top = kMargin + i * lineHeight;
		BStringView* line =
			new BStringView(BRect(kTextLeft, top, alertWidth - kMargin, top + lineHeight - 1), "",
				lines[i].c_str());
		line->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		line->SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(line);
	}
	float right = alertWidth - kMargin;
	// Placed from right to left, so the last button ends at the right margin. In an alert 310
	// wide, three buttons of 75 start at 225, 140 and 55.
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		float buttonWidth = ButtonWidth(labels[i], width, widest);
		BMessage* message = new BMessage(kButtonPressed);
		// MessageReceived() reads this index back as the answer.
		message->AddInt32("which", i);
		BButton* button =
			new BButton(BRect(right - buttonWidth, alertHeight - kMargin - kButtonHeight, right,
							alertHeight - kMargin),
				"", labels[i], message);
		AddChild(button);
		if (i == fButtonCount - 1)
			button->MakeDefault(true);
		right -= buttonWidth + kMargin;
	}
}

// A quit signal or the display's loss: nobody will answer any more, and
// the quit must not wait behind the alert.
static bool
QuitComing()
{
	return QuitSignals::Came() || DisplayBackend::Default()->Lost();
}

int32
BAlert::Go()
{
	if (!DisplayBackend::Default()->Attended())
		return AnswerWithoutDisplay(fButtonCount - 1, "no display to show it on");
	if (QuitComing())
		return AnswerWithoutDisplay(EscapeAnswer(), "the program is quitting");
	std::shared_ptr<Result> result = fResult;
	BMessenger alert(this, this);
	Show();
	// The alert deletes itself when answered; only the result is touched
	// from here on. A quit that comes meanwhile answers it as Escape does.
	bool asked = false;
	return result->Wait([&] {
		if (!asked && QuitComing())
			asked = alert.SendMessage(B_QUIT_REQUESTED) == B_OK;
	});
}

status_t
BAlert::Go(BInvoker* invoker)
{
	fInvoker.reset(invoker);
	if (!DisplayBackend::Default()->Attended())
		AnswerWithoutDisplay(fButtonCount - 1, "no display to show it on");
	else
		Show();
	return B_OK;
}

// Once: the first answer counts.
void
BAlert::TellInvoker(int32 index)
{
	if (fInvoker == nullptr || fInvoker->Message() == nullptr)
		return;
	BMessage told(*fInvoker->Message());
	told.AddInt32("which", index);
	fInvoker->Invoke(&told);
	fInvoker.reset();
}

// Nobody could ever press a button: waiting would stop the caller (the
// application's thread at start-up) for good.
int32
BAlert::AnswerWithoutDisplay(int32 answer, const char* why)
{
	std::string buttons;
	for (const std::string& label : fLabels)
		buttons += (buttons.empty() ? "\"" : ", \"") + label + "\"";
	std::string title = Title()[0] != '\0' ? std::string(" \"") + Title() + "\"" : "";
	fprintf(stderr, "Alert%s (%s):\n%s\nButtons: %s; answered \"%s\"\n", title.c_str(), why,
		fText.c_str(), buttons.c_str(), answer >= 0 ? fLabels[answer].c_str() : "");
	TellInvoker(answer);
	Lock();
	Quit();
	return answer;
}

// Escape presses the first button of several, a button's own shortcut
// presses that button; Enter reaches the default (last) button as usual.
void
BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Keys are looked at here, before the focused view gets them, so a shortcut works whichever
	// button has the focus. After Finish() the window is gone, hence the immediate return.
	if (message->what == B_KEY_DOWN) {
		int32 index = ButtonForKey((char)message->FindInt8("byte"));
		if (index >= 0) {
			Finish(index);
			return;
		}
	}
	BWindow::DispatchMessage(message, handler);
}

int32
BAlert::ButtonForKey(char key) const
{
	for (int32 i = 0; i < fButtonCount; i++) {
		// An unset shortcut is 0, so a key of 0 must not match. The count is at most three, which
		// keeps the index inside fShortcuts.
		if (key != 0 && fShortcuts[i] == key)
			return i;
	}
	// With a single button, Escape does nothing unless it was set as that button's shortcut.
	return key == B_ESCAPE && fButtonCount > 1 ? 0 : -1;
}

void
BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kButtonPressed) {
		Finish(message->FindInt32("which"));
		return;
	}
	BWindow::MessageReceived(message);
}

// Closing the alert any other way (the application quitting) counts as the
// button Escape presses, the first unless a shortcut says otherwise: an
// alert whose Escape means "Cancel" is never answered otherwise by a quit.
bool
BAlert::QuitRequested()
{
	int32 answer = EscapeAnswer();
	TellInvoker(answer);
	fResult->Finish(answer);
	return true;
}

int32
BAlert::EscapeAnswer() const
{
	int32 index = ButtonForKey(B_ESCAPE);
	return index >= 0 ? index : 0;
}

void
BAlert::Finish(int32 index)
{
	std::shared_ptr<Result> result = fResult;
	TellInvoker(index);
	Quit();
	result->Finish(index);
}

void
BAlert::SetShortcut(int32 index, char key)
{
	// Indices outside the three slots are ignored. A slot without a button can be set, but
	// ButtonForKey() does not look at it.
	if (index >= 0 && index < 3)
		fShortcuts[index] = key;
}

char
BAlert::Shortcut(int32 index) const
{
	return index >= 0 && index < 3 ? fShortcuts[index] : 0;
}
