// Quits Pelk while its checks still run, and lets the process end with them
// running: the way out must not crash (no static destructor may pull
// anything from under a live check thread). The program exits 0 when all
// went well; a crash, a sanitizer report or the alarm fails it.
//
// Twenty mailboxes point at a server that logs in, answers STAT with a
// count, and then stalls in the middle of the UIDL listing. "Check Now"
// starts the checks; once one is stalled, the application is asked to
// quit. The server goes when main returns, so the stalled checks wake up
// and go on (errors, statuses to a window that is gone) while the process
// is on its way out.
#include "ScriptedServer.h"
#include "TempDir.h"

#include "pelkApp.h"

#include <File.h>
#include <Message.h>
#include <Window.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using S = pelk::test::ScriptedServer;

namespace {

const int kMailboxes = 20;

void writeSettings(const std::filesystem::path& file, const std::string& host)
{
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", kMailboxes);
	for (int i = 0; i < kMailboxes; i++) {
		settings.AddString("hostname", host.c_str());
		settings.AddString("username", ("user" + std::to_string(i)).c_str());
		settings.AddString("password", "");
		settings.AddInt32("frequency", 1);
		settings.AddString("audio_file", "");
		settings.AddString("command", "");
	}
	BFile out(file.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	if (out.InitCheck() != B_OK || settings.Flatten(&out) != B_OK) {
		fprintf(stderr, "cannot write %s\n", file.c_str());
		exit(2);
	}
}

void setUpEnvironment(const pelk::test::TempDir& dir)
{
	std::filesystem::create_directories(dir / "config");
	std::filesystem::create_directories(dir / "runtime");
	chmod((dir / "runtime").c_str(), 0700);
	setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
	setenv("PELK_DISPLAY", "headless", 1);
}

// Starts the checks, waits for one to stall, then asks the application to
// quit, as the "Quit" menu item would.
void driveTheQuit(const S& server)
{
	BMessage checkNow('FlMn');
	checkNow.AddInt32("index", 0);
	while (be_app->CountWindows() == 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	be_app->WindowAt(0)->PostMessage(&checkNow);
	while (server.connections() < 1)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	be_app->PostMessage(B_QUIT_REQUESTED);
}

}  // namespace

int main()
{
	alarm(60);
	pelk::test::TempDir dir("pelk-quit-during-checks");
	setUpEnvironment(dir);
	S server({S::reply("+OK ready"), S::receive(), S::reply("+OK"), S::receive(), S::reply("+OK"),
		S::receive(), S::reply("+OK 3 300"), S::receive(), S::reply("+OK"),
		S::reply("1 first"), S::stall()});
	writeSettings(dir / "config" / "Pelk.conf", server.address());

	pelkApp app;
	std::thread driver(driveTheQuit, std::cref(server));
	app.Run();
	driver.join();
	printf("quit with checks still running\n");
	return 0;
}
