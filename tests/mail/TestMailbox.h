// A mailbox record for a test's server, with the settings tests share: user
// "test", password "secret", POP3, no TLS, a check at every tick; a test
// names only what it changes. The benchmarks make their records with it too
// (it needs no test framework).
//
//   auto record = pelk::test::TestMailbox{.protocol = 'IMAP'}.make(server.address());
//   record->Go();
//   thread_id check = pelk::test::TestMailbox::checkThread(record.get());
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
	// Who wrote new mail and what about has tests of its own; the others
	// only count.
	bool preview = false;
	// "Keep mail new until seen" has tests of its own too.
	bool keepNew = false;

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
		server->preview = preview;
		server->keepNew = keepNew;
		return server;
	}

	// The thread of the check its last tick started, read under the record
	// lock.
	static thread_id checkThread(pelkMailServer* server)
	{
		server->locker.Lock();
		thread_id thread = server->checkThread;
		server->locker.Unlock();
		return thread;
	}
};

}  // namespace pelk::test
