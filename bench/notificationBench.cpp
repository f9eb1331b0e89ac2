// The cost of a desktop notification, against notify-send (libnotify's
// command, the usual way a script notifies) as the peer, in whatever
// session the caller set up (bench/run-notify.sh: a real dunst, a bus
// without a service, no bus). Per notification, medians of COUNT:
//
//   hand-over   what Show() costs its caller (the window or check thread)
//   settled     Show() until the notifier's thread has shown it or given
//               it up (Sync)
//   peer        one notify-send run, from spawn to exit
//
//   pelk-notify-bench LABEL COUNT
#include <OS.h>
#include <LayerDesktopNotifier.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double
Median(std::vector<bigtime_t> times)
{
	std::sort(times.begin(), times.end());
	return times.empty() ? 0 : (double)times[times.size() / 2];
}

bigtime_t
RunPeer(int i)
{
	std::string body =
		"host" + std::to_string(i % 4) + ".example.org: " + std::to_string(i) + " in all";
	const char* argv[] = {"notify-send", "-a", "Pelk", "-i", "pelk", "1 new message", body.c_str(),
		NULL};
	// Without a service it says so on standard error, once per run.
	posix_spawn_file_actions_t quiet;
	posix_spawn_file_actions_init(&quiet);
	posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
	bigtime_t start = system_time();
	pid_t pid;
	int error = posix_spawnp(&pid, "notify-send", &quiet, NULL, const_cast<char**>(argv), environ);
	posix_spawn_file_actions_destroy(&quiet);
	if (error != 0)
		return 0;
	int status;
	waitpid(pid, &status, 0);
	return system_time() - start;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: %s LABEL COUNT\n", argv[0]);
		return 2;
	}
	int count = std::atoi(argv[2]);
	std::vector<bigtime_t> handOver, settled, peer;
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(0, "warm-up", "warm-up");
	notifier.Sync(10 * LayerDesktopNotifier::kTimeout);
	for (int i = 0; i < count; i++) {
		std::string body =
			"host" + std::to_string(i % 4) + ".example.org: " + std::to_string(i) + " in all";
		bigtime_t start = system_time();
		notifier.Show(i % 4, "1 new message", body.c_str());
		bigtime_t handed = system_time();
		if (!notifier.Sync(10 * LayerDesktopNotifier::kTimeout)) {
			std::fprintf(stderr, "not settled in time\n");
			return 1;
		}
		handOver.push_back(handed - start);
		settled.push_back(system_time() - start);
		peer.push_back(RunPeer(i));
	}
	double ours = Median(settled), theirs = Median(peer);
	std::printf("| %-18s | %9.1f µs | %9.2f ms | %9.2f ms | %6.3f |\n", argv[1], Median(handOver),
		ours / 1000, theirs / 1000, theirs > 0 ? ours / theirs : 0);
	return 0;
}
