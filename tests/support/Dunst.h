// Asking the dunst of tests/fixtures/with-dunst.sh what it shows, as a user
// would see it, through dunstctl on the test's session bus.
//
//   EXPECT_EQ(Dunst::displayed(), 1);
//   Dunst::invokeAction();                 // "Open" of the oldest shown
//   std::vector<Dunst::Shown> all = Dunst::closeAndRead();
#pragma once

#include "Command.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace pelk::test {

class Dunst {
public:
	struct Shown {
		std::string appName, summary, body, iconPath, category;
	};

	// Whether something owns the notification service's name now.
	static bool serviceRunning()
	{
		CommandResult owner = runCommand({"gdbus", "call", "--session", "--dest",
			"org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
			"org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"});
		return owner.status == 0 && owner.output.find("true") != std::string::npos;
	}

	// How many notifications are on the screen.
	static int displayed()
	{
		return std::atoi(runChecked({"dunstctl", "count", "displayed"}).c_str());
	}

	// The default (or only) action of the oldest notification shown.
	static void invokeAction() { runChecked({"dunstctl", "action", "0"}); }

	// Closes every notification shown and returns all closed so far,
	// newest first (dunst's history holds closed ones only).
	static std::vector<Shown> closeAndRead()
	{
		runChecked({"dunstctl", "close-all"});
		std::string history = runChecked({"dunstctl", "history"});
		// One line per notification: its fields joined by US (0x1f), the
		// line ends in a field as RS (0x1e).
		std::string lines =
			runChecked({"python3", "-c",
						   "import json, sys\n"
						   "for n in json.load(sys.stdin)['data'][0]:\n"
						   "    print('\\x1f'.join(n[k]['data'].replace('\\n', '\\x1e') for k in "
						   "('appname', 'summary', 'body', 'icon_path', 'category')))\n"},
				history);
		std::vector<Shown> shown;
		std::istringstream stream(lines);
		for (std::string line; std::getline(stream, line);) {
			std::vector<std::string> fields;
			std::istringstream parts(line);
			for (std::string field; std::getline(parts, field, '\x1f');) {
				std::replace(field.begin(), field.end(), '\x1e', '\n');
				fields.push_back(field);
			}
			fields.resize(5);
			shown.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
		}
		return shown;
	}
};

}  // namespace pelk::test
