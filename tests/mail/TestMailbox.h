// A mailbox record for a test's server, with the settings tests share: user
// "test", password "secret", POP3, no TLS, a check at every tick; a test
// names only what it changes.
//
//   auto record = pelk::test::TestMailbox{.protocol = 'IMAP'}.make(server.address());
#pragma once

#include <pelkMailServer.h>

#include <memory>
#include <string>

namespace pelk::test {

struct TestMailbox {
	std::string user = "test";
	std::string password = "secret";
	int32 protocol = 'POP3';
	std::string security = "none";
	std::string certificate = "";  // a pinned fingerprint
	int32 interval = 1;

	std::unique_ptr<pelkMailServer> make(const std::string& host) const
	{
		auto server = std::make_unique<pelkMailServer>();
		server->hostName = host.c_str();
		server->userName = user.c_str();
		server->password = password.c_str();
		server->protocol = protocol;
		server->security = security.c_str();
		server->certificate = certificate.c_str();
		server->interval = interval;
		return server;
	}
};

}  // namespace pelk::test
