// How long the main window's lock is held at a time during a check of a big
// POP3 mailbox: a second thread draws the record's row as the window does
// (the window locked, then the record's state read for the row) every
// millisecond, and the longest time from asking for the window's lock to
// giving it back is the longest the window froze. The first check fills
// the record's list; the later ones compare with it and write the cache.
//
//   PELK_DISPLAY=headless pelk-window-lock-bench HOST RUNS
//
// Prints, in milliseconds, the longest hold during the first check and
// during the later ones, and the counts of the last check.
#include <pelkMailServer.h>

#include <Application.h>
#include <OS.h>
#include <Window.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The longest hold seen by the drawing thread while tick runs.
double
LongestHoldDuring(BWindow* window, pelkMailServer* server)
{
	std::atomic<bool> done{false};
	bigtime_t longest = 0;
	std::thread drawing([&] {
		while (!done) {
			bigtime_t start = system_time();
			window->Lock();
			server->lastCheckFailed();
			server->GetColumnContentText(1);
			window->Unlock();
			longest = std::max(longest, system_time() - start);
			snooze(1000);
		}
	});
	window->Lock();
	server->Go();
	window->Unlock();
	server->locker.Lock();
	thread_id thread = server->checkThread;
	server->locker.Unlock();
	status_t result;
	wait_for_thread(thread, &result);
	done = true;
	drawing.join();
	return longest / 1000.0;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: PELK_DISPLAY=headless %s HOST RUNS\n", argv[0]);
		return 2;
	}
	if (std::freopen("/dev/null", "w", stdout) == NULL)
		return 1;
	BApplication app("application/x-vnd.QRV-Pelk-window-lock-bench");
	BWindow* window = new BWindow(BRect(100, 100, 300, 480), "Pelk", B_TITLED_WINDOW, 0);
	window->Show();
	pelkMailServer* server = new pelkMailServer();
	server->hostName = argv[1];
	server->userName = "bench";
	server->password = "bench";
	server->interval = 1;
	double first = LongestHoldDuring(window, server);
	double later = 0;
	for (int run = 0; run < std::atoi(argv[2]); run++)
		later = std::max(later, LongestHoldDuring(window, server));
	std::fprintf(stderr, "%.2f %.2f %d %d\n", first, later, server->newCount, server->totalCount);
	server->Release();
	window->Lock();
	window->Quit();
	return 0;
}
