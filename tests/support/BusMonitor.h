// What a service on the test's session bus is sent, as dbus-monitor prints
// it: the calls matching a rule, from the moment the monitor is ready.
//
//   BusMonitor notify("type='method_call',member='Notify'");
//   ... a client calls Notify ...
//   std::string seen = notify.waitFor("string \"desktop-entry\"");
#pragma once

#include "Command.h"
#include "TempDir.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace pelk::test {

class BusMonitor {
public:
	explicit BusMonitor(const std::string& rule)
	{
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, 1, fLog.c_str(), O_WRONLY | O_CREAT, 0600);
		std::vector<std::string> args{"dbus-monitor", "--session", rule};
		std::vector<char*> argv = detail::argvOf(args);
		int error = posix_spawnp(&fPid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		detail::check(error, "cannot start dbus-monitor");
		// It prints the loss of its own name once it has become a monitor.
		waitFor("member=NameLost");
	}

	~BusMonitor()
	{
		kill(fPid, SIGTERM);
		waitCommand(fPid);
	}

	BusMonitor(const BusMonitor&) = delete;
	BusMonitor& operator=(const BusMonitor&) = delete;

	// All printed so far.
	std::string text() const
	{
		std::ifstream file(fLog);
		std::ostringstream all;
		all << file.rdbuf();
		return all.str();
	}

	// All printed so far, once it holds what (throws after limit).
	std::string waitFor(const std::string& what,
		std::chrono::milliseconds limit = std::chrono::seconds(20)) const
	{
		auto end = std::chrono::steady_clock::now() + limit;
		for (;;) {
			std::string all = text();
			if (all.find(what) != std::string::npos)
				return all;
			if (std::chrono::steady_clock::now() > end)
				throw std::runtime_error("dbus-monitor never printed " + what + ":\n" + all);
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}

private:
	TempDir fFolder{"pelk-bus-monitor"};
	std::string fLog = (fFolder / "monitor.log").string();
	pid_t fPid = -1;
};

}  // namespace pelk::test
