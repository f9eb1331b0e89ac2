// Status texts reach the application's first window as 'StMg' messages, in
// the order posted, and the row is refreshed with that window's lock held.
#include "CheckRun.h"

#include <ScriptedServer.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <Application.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;

// Collects the status texts on the window's own thread while the test thread reads them, so both
// sides go through fMutex. A 'StMg' message without a "pelk:status" string is recorded as a
// placeholder, which makes the comparison fail instead of hiding the message.
class StatusWindow : public BWindow {
public:
	StatusWindow() : BWindow(BRect(100, 100, 300, 480), "Pelk", B_TITLED_WINDOW, 0) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'StMg') {
			BWindow::MessageReceived(message);
			return;
		}
		const char* text = NULL;
		std::lock_guard<std::mutex> lock(fMutex);
		if (message->FindString("pelk:status", &text) == B_OK)
			fStatuses.push_back(text);
		else
			fStatuses.push_back("<no pelk:status>");
	}

	// Returns a copy made under the lock, so the caller can compare it while the window still
	// appends.
	std::vector<std::string> statuses()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fStatuses;
	}

private:
	std::mutex fMutex;
	std::vector<std::string> fStatuses;
};

TEST(MailStatus, PostedToTheFirstWindowInOrder)
{
	pelk::test::Watchdog watchdog(30s);
	BApplication app("application/x-vnd.QRV-Pelk-mail-status-test");
	StatusWindow* window = new StatusWindow;
	window->Show();

	S pop3({S::reply("+OK"), S::receive(), S::reply("+OK"), S::receive(), S::reply("+OK"),
		S::receive(), S::reply("+OK 2 20"), S::receive(), S::send("+OK\r\n1 a\r\n2 b\r\n.\r\n"),
		S::receive()});
	pelkMailServer server;
	server.hostName = pop3.address().c_str();
	server.security = "none";
	server.interval = 1;
	// These count; who wrote and what about has tests of its own.
	server.preview = false;
	pelk::test::CheckRun run = pelk::test::RunTick(&server);

	const std::vector<std::string> expected = {"Checking Mail", "Opening Socket",
		"Connecting to Server", "USER", "PASS", "Getting Message Count", "Closing Socket",
		"Waiting..."};
	EXPECT_EQ(run.statuses, expected);
	// Messages are delivered on the window's thread and may still be queued when the check has
	// ended; comparing at once could see a shorter list.
	while (window->statuses().size() < expected.size())
		snooze(2000);
	EXPECT_EQ(window->statuses(), expected);

	// The lock serves both reading the row and Quit(), which must be called with the window
	// locked. Quit() also destroys the window, so there is no Unlock() and no later use of the
	// pointer.
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(pelk::test::Cells(&server), (std::vector<std::string>{pop3.address(), "2", "2"}));
	window->Quit();
}

}  // namespace
