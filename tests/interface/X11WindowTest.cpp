// A real window on an X server (Xvfb, no window manager): xdotool's click
// reaches MouseDown at the right place, typed keys reach KeyDown as UTF-8,
// and the screen shows what the backing store holds.
#include "EventLog.h"

#include <Button.h>
#include <DisplayBackend.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <TextControl.h>

#include <Command.h>
#include <TempDir.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;
using pelk::test::runCommand;
using pelk::test::Watchdog;

namespace {

class InkView : public LoggingView {
public:
	using LoggingView::LoggingView;
	void Draw(BRect) override
	{
		SetHighColor(0, 0, 255);
		FillRect(BRect(0, 0, 19, 19));
	}
	void MouseMoved(BPoint, uint32, const BMessage*) override {}
};

// Waits until the log has `count` entries; the watchdog ends a hang.
std::vector<std::string>
WaitForEntries(EventLog& log, size_t count)
{
	while (log.Entries().size() < count)
		snooze(5000);
	return log.Entries();
}

std::string
WindowId(const char* title)
{
	for (;;) {
		auto found = runCommand(
			{"xdotool", "search", "--onlyvisible", "--name", std::string("^") + title + "$"});
		if (found.status == 0 && !found.output.empty())
			return found.output.substr(0, found.output.find('\n'));
		snooze(20000);
	}
}

TEST(X11Window, ClicksAndTypedKeysArrive)
{
	Watchdog watchdog(60s);
	ASSERT_NE(getenv("DISPLAY"), nullptr) << "runs under tests/fixtures/with-xvfb.sh";
	ASSERT_STRNE(DisplayBackend::Default()->Name(), "headless");

	EventLog log;
	BWindow* window = new BWindow(BRect(100, 120, 299, 319), "Pelk X11 test", B_TITLED_WINDOW, 0);
	LoggingView* view = new InkView(BRect(0, 0, 199, 199), "view", &log);
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	std::string id = WindowId("Pelk X11 test");

	ASSERT_EQ(runCommand({"xdotool", "mousemove", "130", "145", "click", "1"}).status, 0);
	std::vector<std::string> clicked = WaitForEntries(log, 2);
	EXPECT_EQ(clicked[0], "view:MouseDown 30,25");
	EXPECT_EQ(clicked[1], "view:MouseUp 30,25");

	log.Clear();
	ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).status, 0);
	// xdotool types a character the keyboard lacks on a spare key mapped for
	// a moment; the window's first key opens its input method, which takes
	// a while: "a" is handled before that moment comes.
	ASSERT_EQ(runCommand({"xdotool", "type", "--window", id, "a"}).status, 0);
	WaitForEntries(log, 1);
	ASSERT_EQ(runCommand({"xdotool", "type", "--window", id, "--delay", "20", "\xc3\xa9"}).status,
		0);
	ASSERT_EQ(runCommand({"xdotool", "key", "--window", id, "Tab"}).status, 0);
	std::vector<std::string> typed = WaitForEntries(log, 3);
	EXPECT_EQ(typed[0], "view:KeyDown a");
	EXPECT_EQ(typed[1], "view:KeyDown \xc3\xa9");
	EXPECT_EQ(typed[2], "view:KeyDown \t");

	pelk::test::TempDir dir;
	std::string shot = (dir / "shot.png").string();
	ASSERT_EQ(runCommand({"import", "-window", id, "PNG24:" + shot}).status, 0);
	auto pixel =
		runCommand({"convert", shot, "-format", "%[pixel:p{5,5}] %[pixel:p{100,100}]", "info:"});
	ASSERT_EQ(pixel.status, 0);
	EXPECT_NE(pixel.output.find("(0,0,255)"), std::string::npos) << pixel.output;
	EXPECT_NE(pixel.output.find("255,255,255"), std::string::npos) << pixel.output;

	QuitWindow(window);
}

// A dead key and the key after it make one character through the input
// method, also when they are the first keys a new window gets.
TEST(X11Window, ADeadKeyComposesWithTheNextKey)
{
	Watchdog watchdog(60s);
	ASSERT_NE(getenv("DISPLAY"), nullptr) << "runs under tests/fixtures/with-xvfb.sh";

	EventLog log;
	BWindow* window =
		new BWindow(BRect(100, 120, 299, 319), "Pelk X11 compose", B_TITLED_WINDOW, 0);
	LoggingView* view = new InkView(BRect(0, 0, 199, 199), "view", &log);
	window->AddChild(view);
	view->MakeFocus(true);
	window->Show();
	std::string id = WindowId("Pelk X11 compose");

	// The dead key on a key of its own for good: xdotool would map a spare
	// key for a moment only, which the window may read too late.
	ASSERT_EQ(runCommand({"xmodmap", "-e", "keycode 200 = dead_acute"}).status, 0);
	ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).status, 0);
	ASSERT_EQ(
		runCommand({"xdotool", "key", "--window", id, "--delay", "20", "dead_acute", "e", "x"})
			.status,
		0);
	std::vector<std::string> typed = WaitForEntries(log, 2);
	EXPECT_EQ(typed[0], "view:KeyDown \xc3\xa9");
	EXPECT_EQ(typed[1], "view:KeyDown x");

	QuitWindow(window);
}

// Real keys: F10 opens the menu bar's first menu, Down and Return choose
// its first item; Ctrl+Q, the second item's shortcut, invokes it.
class MenuBarWindow : public BWindow {
public:
	explicit MenuBarWindow(EventLog* log)
		: BWindow(BRect(100, 120, 299, 219), "Pelk X11 menus", B_TITLED_WINDOW, 0),
		  fLog(log)
	{
		BMenuBar* bar = new BMenuBar(BRect(0, 0, 199, 20), "menu");
		BMenu* file = new BMenu("File");
		file->AddItem(new BMenuItem("Check Now", new BMessage('FlMn')));
		file->AddItem(new BMenuItem("Quit", new BMessage('FlMn'), 'Q'));
		bar->AddItem(file);
		AddChild(bar);
	}
	void MessageReceived(BMessage* message) override
	{
		fLog->Add("index " + std::to_string(message->FindInt32("index")));
	}

private:
	EventLog* fLog;
};

TEST(X11Window, F10AndCtrlQReachTheMenuBar)
{
	Watchdog watchdog(60s);
	ASSERT_STRNE(DisplayBackend::Default()->Name(), "headless");
	EventLog log;
	BWindow* window = new MenuBarWindow(&log);
	window->Show();
	std::string id = WindowId("Pelk X11 menus");
	ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).status, 0);
	ASSERT_EQ(runCommand({"xdotool", "key", "F10"}).status, 0);
	WindowId("File");  // the menu is open
	ASSERT_EQ(runCommand({"xdotool", "key", "--delay", "50", "Down", "Return"}).status, 0);
	EXPECT_EQ(WaitForEntries(log, 1), std::vector<std::string>{"index 0"});
	ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).status, 0);
	ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+q"}).status, 0);
	EXPECT_EQ(WaitForEntries(log, 2), (std::vector<std::string>{"index 0", "index 1"}));
	QuitWindow(window);
}

// A window with a button and a text field, as a program has them: a real
// click on the button reaches the window as the button's message, and keys
// typed into the field become its text.
class ControlsWindow : public BWindow {
public:
	ControlsWindow() : BWindow(BRect(100, 120, 299, 219), "Pelk X11 controls", B_TITLED_WINDOW, 0)
	{
		BView* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		field = new BTextControl(BRect(10, 10, 189, 30), "field", "Server", "", NULL);
		field->SetDivider(50);
		panel->AddChild(field);
		panel->AddChild(new BButton(BRect(10, 50, 80, 70), "add", "Add", new BMessage('AdSv')));
		AddChild(panel);
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'AdSv')
			pressed++;
		else
			BWindow::MessageReceived(message);
	}
	BTextControl* field;
	std::atomic<int> pressed{0};
};

TEST(X11Window, AClickedButtonAndTypedTextReachTheProgram)
{
	Watchdog watchdog(60s);
	ASSERT_NE(getenv("DISPLAY"), nullptr) << "runs under tests/fixtures/with-xvfb.sh";
	ControlsWindow* window = new ControlsWindow;
	window->Show();
	std::string id = WindowId("Pelk X11 controls");

	// The button's middle, in screen coordinates.
	ASSERT_EQ(runCommand({"xdotool", "mousemove", "--sync", "145", "180", "click", "1"}).status, 0);
	while (window->pressed == 0)
		snooze(5000);

	// A click into the field gives it the focus; then the keys.
	ASSERT_EQ(runCommand({"xdotool", "mousemove", "--sync", "200", "140", "click", "1"}).status, 0);
	ASSERT_EQ(runCommand({"xdotool", "windowfocus", "--sync", id}).status, 0);
	ASSERT_EQ(
		runCommand({"xdotool", "type", "--window", id, "--delay", "20", "pop.example.org"}).status,
		0);
	std::string text;
	while (text != "pop.example.org") {
		snooze(5000);
		ASSERT_TRUE(window->Lock());
		text = window->field->Text();
		window->Unlock();
	}
	EXPECT_EQ(window->pressed, 1);
	QuitWindow(window);
}

// A pop-up on a real display: it takes the pointer, so the click on its
// item is its own, and the opener's thread gets the item back.
TEST(X11Window, PopUpMenuChoiceByClick)
{
	Watchdog watchdog(60s);
	BPopUpMenu* menu = new BPopUpMenu("Links", true, true, B_ITEMS_IN_COLUMN);
	for (const char* label : {"Quarvel", "Bugger", "BeNews"})
		menu->AddItem(new BMenuItem(label, new BMessage('Link')));
	float width, height;
	menu->GetPreferredSize(&width, &height);
	BRect third = menu->ItemAt(2)->Frame();

	EventLog log;
	BWindow* window = new BWindow(BRect(300, 300, 399, 399), "Pelk popup test", B_TITLED_WINDOW, 0);
	window->AddChild(new MenuOpener(BRect(0, 0, 99, 99), "badge", menu, &log));
	window->Show();
	WindowId("Pelk popup test");
	ASSERT_EQ(runCommand({"xdotool", "mousemove", "310", "310", "click", "1"}).status, 0);
	WindowId("Links");
	int x = 310 + (int)(third.left + third.right) / 2,
		y = 310 + (int)(third.top + third.bottom) / 2;
	ASSERT_EQ(
		runCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"})
			.status,
		0);
	EXPECT_EQ(WaitForEntries(log, 1)[0], "BeNews");
	QuitWindow(window);
	delete menu;
}

// The CLIPBOARD selection, both ways, with another X client (xclip). The
// clipboard is used from the window's own thread, as the text view does.
class ClipboardWindow : public BWindow {
public:
	ClipboardWindow()
		: BWindow(BRect(500, 100, 599, 199), "Pelk clipboard test", B_TITLED_WINDOW, 0)
	{
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'set ') {
			Layer()->SetClipboardText(message->FindString("text"));
			log.Add("set");
		} else if (message->what == 'get ') {
			std::string text;
			log.Add(Layer()->GetClipboardText(&text, 2000000) ? "got " + text : "nothing");
		} else {
			BWindow::MessageReceived(message);
		}
	}
	EventLog log;
};

TEST(X11Window, ClipboardTextGoesBothWays)
{
	Watchdog watchdog(60s);
	ClipboardWindow* window = new ClipboardWindow;
	window->Show();
	WindowId("Pelk clipboard test");

	BMessage set('set ');
	set.AddString("text", "Pelk clip \xc3\xbc");
	window->PostMessage(&set);
	WaitForEntries(window->log, 1);
	auto pasted = runCommand({"xclip", "-o", "-selection", "clipboard"});
	EXPECT_EQ(pasted.status, 0);
	EXPECT_EQ(pasted.output, "Pelk clip \xc3\xbc");

	// xclip's child takes the selection a little after its parent returns,
	// serves two requests (the check here and the window's) and ends.
	ASSERT_EQ(runCommand({"sh", "-c",
							 "printf 'from xclip' | xclip -i -selection clipboard "
							 "-loops 2 >/dev/null 2>&1"})
				  .status,
		0);
	while (runCommand({"xclip", "-o", "-selection", "clipboard"}).output != "from xclip")
		snooze(10000);
	window->PostMessage('get ');
	EXPECT_EQ(WaitForEntries(window->log, 2)[1], "got from xclip");
	QuitWindow(window);
}

// What a window manager sends when the user clicks the close box.
void
SendCloseBox(const std::string& windowId)
{
	Display* display = XOpenDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = std::stoul(windowId);
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
	XCloseDisplay(display);
}

class ClosingWindow : public BWindow {
public:
	ClosingWindow(EventLog* log)
		: BWindow(BRect(600, 300, 699, 399), "Pelk close test", B_TITLED_WINDOW,
			B_NOT_H_RESIZABLE | B_NOT_ZOOMABLE),
		  fLog(log)
	{
	}
	bool QuitRequested() override
	{
		fLog->Add("QuitRequested");
		return true;
	}

private:
	EventLog* fLog;
};

TEST(X11Window, CloseBoxReachesQuitRequestedAndTheWindowGoes)
{
	Watchdog watchdog(60s);
	EventLog log;
	BWindow* window = new ClosingWindow(&log);
	BMessenger messenger(window);
	window->Show();
	std::string id = WindowId("Pelk close test");
	// B_NOT_H_RESIZABLE: the window manager is told that the width is fixed.
	window->Lock();
	window->SetSizeLimits(0, 32767, 50, 300);
	window->Unlock();
	std::string hints = runCommand({"xprop", "-id", id, "WM_NORMAL_HINTS"}).output;
	while (hints.find("maximum size") == std::string::npos) {
		snooze(10000);
		hints = runCommand({"xprop", "-id", id, "WM_NORMAL_HINTS"}).output;
	}
	EXPECT_NE(hints.find("minimum size: 100 by 51"), std::string::npos) << hints;
	EXPECT_NE(hints.find("maximum size: 100 by 301"), std::string::npos) << hints;
	SendCloseBox(id);
	EXPECT_EQ(WaitForEntries(log, 1)[0], "QuitRequested");
	while (messenger.IsValid())
		snooze(5000);
	auto gone = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^Pelk close test$"});
	EXPECT_NE(gone.status, 0) << "the X window is gone with its BWindow";
}

}  // namespace
