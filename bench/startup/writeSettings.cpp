// The settings of COUNT POP3 mailboxes on HOST (users user0..., password
// "pw", no TLS), saved as the program saves its list: the file in
// XDG_CONFIG_HOME and the passwords in the keyring. The start-up benchmark
// starts Pelk on them.
//
//   pelk-write-settings HOST COUNT
#include <pelkApp.h>
#include <pelkMailServer.h>

#include <Message.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: %s HOST COUNT\n", argv[0]);
		return 2;
	}
	int count = std::atoi(argv[2]);
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", count);
	std::vector<pelkPasswords::Row> rows;
	for (int i = 0; i < count; i++) {
		pelkMailServer server;
		server.hostName = argv[1];
		server.userName = ("user" + std::to_string(i)).c_str();
		server.password = "pw";
		server.security = "none";
		server.interval = 5;
		rows.push_back({server.hostName, server.userName, server.password});
		server.saveToMessage(&settings);
	}
	return pelkApp::writeServers(&settings, rows) ? 0 : 1;
}
