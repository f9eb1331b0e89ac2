// Runs the real program in a test: pelkApp in a thread of its own (a process
// has one application, so every test that uses this runs in a process of its
// own), off screen, with its settings, keyring session and trace private to
// the test.
//
//   AppEnvironment env;                  // private folders, headless display
//   writeSettings(env.settingsFile(), ...);
//   AppRunner app;                       // constructs pelkApp and runs it
//   pelkWindow* window = app.mainWindow();
//   ...
//   app.quit();                          // B_QUIT_REQUESTED, waits for the end
#pragma once

#include "TempDir.h"

#include "pelkApp.h"
#include "pelkMailServer.h"
#include "pelkTopView.h"
#include "pelkWindow.h"

#include <Alert.h>
#include <Autolock.h>
#include <Button.h>
#include <ColumnListView.h>
#include <File.h>
#include <Message.h>
#include <StringView.h>
#include <headless/HeadlessBackend.h>
#include <headless/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelk::test {

const bigtime_t kWait = 20000000;  // microseconds: generous, never a timing assertion

// Private settings, home and runtime folders, no display.
class AppEnvironment {
public:
	AppEnvironment() : fDir("pelk-app")
	{
		std::filesystem::create_directories(fDir / "config");
		std::filesystem::create_directories(fDir / "home");
		std::filesystem::create_directories(fDir / "runtime");
		chmod((fDir / "runtime").c_str(), 0700);
		setenv("XDG_CONFIG_HOME", (fDir / "config").c_str(), 1);
		setenv("HOME", (fDir / "home").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", (fDir / "runtime").c_str(), 1);
		setenv("PELK_DISPLAY", "headless", 1);
		unsetenv("DISPLAY");
		unsetenv("WAYLAND_DISPLAY");
		// No data folders of the machine's: no sound theme gives a new
		// mailbox its sound, no icon theme knows the program's icon.
		setenv("XDG_DATA_HOME", (fDir / "home" / "data").c_str(), 1);
		setenv("XDG_DATA_DIRS", (fDir / "system-data").c_str(), 1);
	}

	const std::filesystem::path& root() const { return fDir.path(); }
	std::filesystem::path configDir() const { return fDir / "config"; }
	std::filesystem::path settingsFile() const { return fDir / "config" / "Pelk.conf"; }

private:
	TempDir fDir;
};

// Standard output goes to a file while this lives: the program's trace.
class StdoutCapture {
public:
	explicit StdoutCapture(const std::filesystem::path& file) : fFile(file)
	{
		fflush(stdout);
		fSaved = dup(1);
		int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		dup2(fd, 1);
		close(fd);
	}
	~StdoutCapture()
	{
		fflush(stdout);
		dup2(fSaved, 1);
		close(fSaved);
	}

	std::string text() const
	{
		fflush(stdout);
		std::ifstream in(fFile, std::ios::binary);
		std::stringstream all;
		all << in.rdbuf();
		return all.str();
	}
	size_t count(const std::string& line) const
	{
		std::string all = text();
		size_t found = 0;
		for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
			found++;
		return found;
	}

private:
	std::filesystem::path fFile;
	int fSaved;
};

// One mailbox's six settings.
struct Mailbox {
	std::string host, user, password;
	int32 interval = 0;
	std::string sound, command;

	bool operator==(const Mailbox&) const = default;
};

inline std::ostream&
operator<<(std::ostream& out, const Mailbox& box)
{
	return out << "{" << box.host << "|" << box.user << "|" << box.password << "|" << box.interval
			   << "|" << box.sound << "|" << box.command << "}";
}

// A settings message as the program writes it.
inline BMessage
settingsMessage(const std::vector<Mailbox>& mailboxes, int32 length, uint32 what = 'SvSr')
{
	BMessage settings(what);
	settings.AddInt32("pelk:length", length);
	for (const Mailbox& box : mailboxes) {
		settings.AddString("hostname", box.host.c_str());
		settings.AddString("username", box.user.c_str());
		settings.AddString("password", box.password.c_str());
		settings.AddInt32("frequency", box.interval);
		settings.AddString("audio_file", box.sound.c_str());
		settings.AddString("command", box.command.c_str());
	}
	return settings;
}

inline void
writeFile(const std::filesystem::path& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << bytes;
}

inline std::string
readFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

inline std::string
flattened(const BMessage& message)
{
	std::string bytes(message.FlattenedSize(), '\0');
	message.Flatten(bytes.data(), (ssize_t)bytes.size());
	return bytes;
}

inline void
writeSettings(const std::filesystem::path& path, const std::vector<Mailbox>& boxes, int32 length,
	uint32 what = 'SvSr')
{
	writeFile(path, flattened(settingsMessage(boxes, length, what)));
}

// The settings file as a message; B_OK when it unflattens whole.
inline status_t
readSettings(const std::filesystem::path& path, BMessage* settings)
{
	BFile file(path.c_str(), B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return file.InitCheck();
	return settings->Unflatten(&file);
}

inline std::vector<std::string>
fieldNames(const BMessage& message)
{
	std::vector<std::string> names;
	char* name = nullptr;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++)
		names.push_back(name);
	return names;
}

// Waits (polling) until done() or the limit; true when done.
inline bool
waitFor(const std::function<bool()>& done, bigtime_t limit = kWait)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(limit);
	while (!done()) {
		if (std::chrono::steady_clock::now() > end)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// What an alert says and offers.
struct AlertContent {
	std::string text;
	std::vector<std::string> buttons;
};

// The program, running in a thread of its own as it runs in main().
// The test answers the program's alerts (waitForAlert): they wait on the
// headless display instead of being answered on standard error.
inline void
answerAlerts()
{
	if (HeadlessBackend* headless = HeadlessBackend::Get())
		headless->SetAttended(true);
}

class AppRunner {
public:
	AppRunner()
		: fThread([this] {
			  answerAlerts();
			  pelkApp app;
			  app.Run();
			  fFinished = true;
		  })
	{
	}
	~AppRunner()
	{
		if (fThread.joinable()) {
			if (!fFinished && be_app != nullptr)
				be_app->PostMessage(B_QUIT_REQUESTED);
			fThread.join();
		}
	}
	AppRunner(const AppRunner&) = delete;
	AppRunner& operator=(const AppRunner&) = delete;

	// The main window, once it is shown (after any alert of the start).
	pelkWindow* mainWindow()
	{
		HeadlessWindow* layer = HeadlessBackend::Get()->WaitForWindow("Pelk", kWait);
		if (layer == nullptr)
			return nullptr;
		for (int32 i = 0; BWindow* window = be_app->WindowAt(i); i++) {
			if (showsOn(window, layer))
				return dynamic_cast<pelkWindow*>(window);
		}
		return nullptr;
	}
	// Whether WINDOW is the one on LAYER, asked with the window locked, so
	// that what this thread read comes before the window's end.
	static bool showsOn(BWindow* window, DisplayWindow* layer)
	{
		if (!window->Lock())
			return false;
		bool shows = window->Layer() == layer;
		window->Unlock();
		return shows;
	}
	HeadlessWindow* mainLayer() { return HeadlessBackend::Get()->WaitForWindow("Pelk", kWait); }

	// The next alert to show, or NULL when none shows within the limit.
	static BAlert* waitForAlert(bigtime_t limit = kWait)
	{
		BAlert* found = nullptr;
		waitFor(
			[&] {
				// A shown window first: the application is made by then, and
				// this thread has seen it through the display's lock.
				HeadlessWindow* shown = HeadlessBackend::Get()->WaitForWindow(
					[](HeadlessWindow* w) { return !w->IsPopup(); }, 0);
				if (shown == nullptr || be_app == nullptr)
					return false;
				for (int32 i = 0; BWindow* window = be_app->WindowAt(i); i++) {
					BAlert* alert = dynamic_cast<BAlert*>(window);
					HeadlessWindow* layer = nullptr;
					if (alert != nullptr && alert->Lock()) {
						layer = static_cast<HeadlessWindow*>(alert->Layer());
						alert->Unlock();
					}
					if (layer != nullptr && layer->IsShown())
						found = alert;
				}
				return found != nullptr;
			},
			limit);
		return found;
	}

	// Clicks the alert's button with that label and waits until it has gone.
	static void click(BAlert* alert, const char* label)
	{
		BPoint where(-1, -1);
		HeadlessWindow* layer = nullptr;
		if (alert->Lock()) {
			layer = static_cast<HeadlessWindow*>(alert->Layer());
			for (int32 i = 0; BView* view = alert->ChildAt(i); i++) {
				BButton* button = dynamic_cast<BButton*>(view);
				if (button != nullptr && std::string(button->Label()) == label)
					where = button->ConvertToWindow(button->Bounds().LeftTop() + BPoint(5, 5));
			}
			alert->Unlock();
		}
		ASSERT_GE(where.x, 0) << "no button \"" << label << "\"";
		layer->Click(where);
		waitUntilGone(layer);
	}

	// Waits until the window of LAYER has left the display. Asks only the
	// display: the window itself may be gone already.
	static bool waitUntilGone(HeadlessWindow* layer)
	{
		return waitFor([layer] {
			return HeadlessBackend::Get()->WaitForWindow(
					   [layer](HeadlessWindow* w) { return w == layer; }, 0)
				== nullptr;
		});
	}

	// "Remove" on the selected row, and "Remove" in the alert that asks.
	void removeSelected()
	{
		mainWindow()->PostMessage('RmSv');
		BAlert* alert = waitForAlert();
		ASSERT_NE(alert, nullptr) << "Remove did not ask";
		click(alert, "Remove");
		// The answer is in the main window's queue by now.
		ASSERT_TRUE(mainLayer()->Sync());
	}

	static AlertContent contentOf(BAlert* alert)
	{
		AlertContent content;
		if (!alert->Lock())
			return content;
		for (int32 i = 0; BView* view = alert->ChildAt(i); i++) {
			if (BStringView* line = dynamic_cast<BStringView*>(view))
				content.text += (content.text.empty() ? "" : " ") + std::string(line->Text());
			else if (BButton* button = dynamic_cast<BButton*>(view))
				content.buttons.insert(content.buttons.begin(), button->Label());
		}
		alert->Unlock();
		return content;
	}

	// Presses the alert's default button as the user does, with Enter, and
	// waits until it has gone.
	static void press(BAlert* alert)
	{
		HeadlessWindow* layer = static_cast<HeadlessWindow*>(alert->Layer());
		layer->Key("\n");
		waitFor([layer] {
			return HeadlessBackend::Get()->WaitForWindow(
					   [layer](HeadlessWindow* w) { return w == layer; }, 0)
				== nullptr;
		});
	}

	// Expects an alert with that text and that single button, and presses it.
	void expectAlert(const std::string& text, const std::string& button)
	{
		BAlert* alert = waitForAlert();
		ASSERT_NE(alert, nullptr) << "no alert \"" << text << "\" came";
		AlertContent content = contentOf(alert);
		EXPECT_EQ(content.text, text);
		EXPECT_EQ(content.buttons, std::vector<std::string>{button});
		press(alert);
	}

	// Waits until the checks that the start gave every row have ended.
	void waitForStartChecks()
	{
		ASSERT_TRUE(mainLayer()->Sync());  // the start's checks have begun
		std::vector<thread_id> threads;
		withList([&](ColumnListView* list) {
			for (int32 i = 0; i < list->CountItems(); i++) {
				pelkMailServer* row = static_cast<pelkMailServer*>(list->ItemAt(i));
				BAutolock lock(row->locker);
				threads.push_back(row->checkThread);
			}
		});
		for (thread_id thread : threads) {
			status_t result;
			wait_for_thread(thread, &result);
		}
		// Each check leaves its result as it ends.
		ASSERT_TRUE(waitFor([&] {
			bool all = true;
			withList([&](ColumnListView* list) {
				for (int32 i = 0; i < list->CountItems(); i++) {
					pelkMailServer* row = static_cast<pelkMailServer*>(list->ItemAt(i));
					all = all && row->lastResult().Length() > 0 && !row->checking();
				}
			});
			return all;
		})) << "the checks of the start did not end";
		ASSERT_TRUE(mainLayer()->Sync());  // and what they posted is handled
	}

	// The records of the list, in order, read with the main window locked.
	template <class Visit> void withList(Visit visit)
	{
		pelkWindow* window = mainWindow();
		ASSERT_NE(window, nullptr);
		ASSERT_TRUE(window->Lock());
		visit(window->topView->serverList);
		window->Unlock();
	}

	std::vector<Mailbox> mailboxes()
	{
		std::vector<Mailbox> boxes;
		withList([&](ColumnListView* list) {
			for (int32 i = 0; i < list->CountItems(); i++) {
				pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(i));
				server->locker.Lock();
				boxes.push_back({server->hostName.String(), server->userName.String(),
					server->password.String(), server->interval, server->soundPath.String(),
					server->commandLine.String()});
				server->locker.Unlock();
			}
		});
		return boxes;
	}

	// Every record's security and pinned certificate, in list order.
	std::vector<std::pair<std::string, std::string>> securities()
	{
		std::vector<std::pair<std::string, std::string>> found;
		withList([&](ColumnListView* list) {
			for (int32 i = 0; i < list->CountItems(); i++) {
				pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(i));
				server->locker.Lock();
				found.emplace_back(server->security.String(), server->certificate.String());
				server->locker.Unlock();
			}
		});
		return found;
	}

	void post(uint32 code) { be_app->PostMessage(code); }

	bool finished() const { return fFinished; }
	bool waitUntilFinished(bigtime_t limit = kWait)
	{
		return waitFor([this] { return fFinished.load(); }, limit);
	}
	// Asks the application to quit (it saves first) and waits for its end.
	void quit()
	{
		be_app->PostMessage(B_QUIT_REQUESTED);
		joinAfterQuit();
	}
	// Waits for Run() to return after a quit that the test started otherwise.
	void joinAfterQuit()
	{
		ASSERT_TRUE(waitUntilFinished()) << "the application did not quit";
		fThread.join();
	}

private:
	std::atomic<bool> fFinished{false};
	std::thread fThread;
};

}  // namespace pelk::test
