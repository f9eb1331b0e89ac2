// The desktop's online accounts service for a test: the real goa-daemon
// (Debian's gnome-online-accounts) on the session bus the test runs in
// (tests/fixtures/with-keyring.sh makes a private one, with gnome-keyring).
// Its accounts file is written by the test; the IMAP passwords of
// "IMAP and SMTP" accounts go where goa-daemon reads them: a Secret Service
// item with the attribute goa-identity = "imap_smtp:gen0:ID" whose secret is
// a GVariant text {'imap-password': <'...'>}.
//
//   pelk::test::GoaDaemon goa;
//   goa.addImapAccount({"account_1", "test@example.org", "127.80.0.3", "test", true, false});
//   goa.setPassword("account_1", "secret");
//   goa.start();
#pragma once

#include "Command.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace pelk::test {

struct GoaImapAccount {
	std::string id, identity, host, user;
	bool useSsl = true, useTls = false;
	bool mailEnabled = true;
};

class GoaDaemon {
public:
	static constexpr const char* kProgram = "/usr/libexec/goa-daemon";

	static bool installed() { return access(kProgram, X_OK) == 0; }

	GoaDaemon() { writeAccounts(); }
	~GoaDaemon() { stop(); }
	GoaDaemon(const GoaDaemon&) = delete;
	GoaDaemon& operator=(const GoaDaemon&) = delete;

	// Read by the service when it starts (restart() after a change).
	void addImapAccount(const GoaImapAccount& account)
	{
		fAccounts[account.id] = account;
		writeAccounts();
	}
	void removeAccount(const std::string& id)
	{
		fAccounts.erase(id);
		writeAccounts();
	}

	void setPassword(const std::string& id, const std::string& password)
	{
		std::string quoted;
		for (char c : password) {
			if (c == '\'' || c == '\\')
				quoted += '\\';
			quoted += c;
		}
		CommandResult stored = runCommand({"secret-tool", "store", "--label=GOA imap_smtp " + id,
											  "goa-identity", "imap_smtp:gen0:" + id},
			"{'imap-password': <'" + quoted + "'>, 'smtp-password': <''>}");
		if (stored.status != 0)
			throw std::runtime_error("secret-tool store failed for " + id);
	}

	void start()
	{
		fPid = spawnCommand({kProgram, "--replace"});
		if (runCommand({"gdbus", "wait", "--session", "--timeout", "10", kService}).status != 0)
			throw std::runtime_error("goa-daemon did not come on the bus");
	}

	void stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		waitCommand(fPid);
		fPid = -1;
		// The bus drops the name once it has seen the connection close.
		for (int i = 0; i < 500 && hasOwner(); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}

	void restart()
	{
		stop();
		start();
	}

private:
	static constexpr const char* kService = "org.gnome.OnlineAccounts";

	static std::filesystem::path configDir()
	{
		const char* config = std::getenv("XDG_CONFIG_HOME");
		if (config != nullptr && *config != '\0')
			return config;
		return std::filesystem::path(std::getenv("HOME")) / ".config";
	}

	static bool hasOwner()
	{
		CommandResult reply = runCommand({"gdbus", "call", "--session", "--dest",
			"org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
			"org.freedesktop.DBus.NameHasOwner", kService});
		return reply.output.find("true") != std::string::npos;
	}

	void writeAccounts() const
	{
		std::filesystem::path dir = configDir() / "goa-1.0";
		std::filesystem::create_directories(dir);
		std::ofstream file(dir / "accounts.conf");
		for (const auto& [id, account] : fAccounts) {
			const char* ssl = account.useSsl ? "true" : "false";
			const char* tls = account.useTls ? "true" : "false";
			// goa-daemon's own login check (EnsureCredentials) does not know
			// the test CA; Pelk checks the certificate itself.
			file << "[Account " << id << "]\n"
				 << "Provider=imap_smtp\nIdentity=" << account.user
				 << "\nPresentationIdentity=" << account.identity
				 << "\nEnabled=" << (account.mailEnabled ? "true" : "false")
				 << "\nEmailAddress=" << account.identity
				 << "\nName=Test\nImapHost=" << account.host << "\nImapUserName=" << account.user
				 << "\nImapUseSsl=" << ssl << "\nImapUseTls=" << tls
				 << "\nImapAcceptSslErrors=true\nSmtpHost=" << account.host
				 << "\nSmtpUseAuth=false\nSmtpUserName=" << account.user
				 << "\nSmtpUseSsl=false\nSmtpUseTls=false\nSmtpAcceptSslErrors=true\n\n";
		}
	}

	std::map<std::string, GoaImapAccount> fAccounts;
	pid_t fPid = -1;
};

}  // namespace pelk::test
