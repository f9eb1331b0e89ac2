// Saving and loading the settings of COUNT mailboxes (host pop.example.com,
// users user0..., a password each), as the program does: the first save
// (every password new to the keyring), then the same save again with
// nothing changed, then a load of the list, as the main view builds it.
// Prints one line: "first-save-ms second-save-ms load-ms passwords-loaded".
// Run inside tests/fixtures/with-keyring.sh (a real keyring) or with one of
// its failure modes (no keyring: passwords stay in memory); XDG_CONFIG_HOME
// names an empty folder.
//
//   pelk-settings-bench COUNT
#include <pelkApp.h>
#include <pelkMailServer.h>
#include <pelkTopView.h>

#include <ColumnListView.h>
#include <Message.h>
#include <OS.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

double
SaveMilliseconds(std::vector<std::unique_ptr<pelkMailServer>>& servers)
{
	bigtime_t start = system_time();
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", (int32)servers.size());
	std::vector<pelkPasswords::Row> rows;
	for (auto& server : servers) {
		rows.push_back({server->hostName, server->userName, server->password});
		server->saveToMessage(&settings);
	}
	if (!pelkApp::writeServers(&settings, rows))
		std::fprintf(stderr, "the save failed\n");
	return (system_time() - start) / 1000.0;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s COUNT\n", argv[0]);
		return 2;
	}
	if (std::freopen("/dev/null", "w", stdout) == NULL)
		return 1;
	int count = std::atoi(argv[1]);
	std::vector<std::unique_ptr<pelkMailServer>> servers;
	for (int i = 0; i < count; i++) {
		auto server = std::make_unique<pelkMailServer>();
		server->hostName = "pop.example.com";
		server->userName = ("user" + std::to_string(i)).c_str();
		server->password = ("password-" + std::to_string(i)).c_str();
		server->interval = 5;
		servers.push_back(std::move(server));
	}
	double first = SaveMilliseconds(servers);
	double second = SaveMilliseconds(servers);

	// Without a keyring the program would tell the user, in an alert that
	// waits: the benchmark has no one to press it.
	pelkPasswords::keyStore().ShouldWarnUser();
	bigtime_t start = system_time();
	pelkTopView* view = new pelkTopView(BRect(0, 0, 200, 380), "mainView");
	double load = (system_time() - start) / 1000.0;
	int32 loaded = 0;
	for (int32 i = 0; i < view->serverList->CountItems(); i++) {
		pelkMailServer* server = static_cast<pelkMailServer*>(view->serverList->ItemAt(i));
		loaded += server->password.Length() > 0;
	}
	std::fprintf(stderr, "%.1f %.1f %.1f %d\n", first, second, load, (int)loaded);
	// The rows are left to the process's end, as the records' threads
	// would be.
	return 0;
}
