// The desktop's online accounts service for a test: the real goa-daemon
// (Debian's gnome-online-accounts) on the session bus the test runs in
// (tests/fixtures/with-keyring.sh makes a private one, with gnome-keyring).
// Its accounts file is written by the test; the IMAP passwords of
// "IMAP and SMTP" accounts go where goa-daemon reads them: a Secret Service
// item with the attribute goa-identity = "imap_smtp:gen0:ID" whose secret is
// a GVariant text {'imap-password': <'...'>}. A Google account's
// credentials (goa-identity = "google:gen11:ID") hold an access token and
// its expiry in microseconds of the real-time clock; while the token has
// not expired, goa-daemon gives it without reaching Google.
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
	// A Google account, mail on; its IMAP host is imap.gmail.com.
	void addGoogleAccount(const std::string& id, const std::string& email)
	{
		fGoogle[id] = email;
		writeAccounts();
	}
	void removeAccount(const std::string& id)
	{
		fAccounts.erase(id);
		fGoogle.erase(id);
		writeAccounts();
	}

	void setAccessToken(const std::string& id, const std::string& token, int expiresInSeconds)
	{
		auto now = std::chrono::duration_cast<std::chrono::microseconds>(
			std::chrono::system_clock::now().time_since_epoch());
		long long expiry = now.count() + expiresInSeconds * 1000000LL;
		store("google:gen11:" + id,
			"{'access_token': <'" + Quoted(token) + "'>, 'access_token_expires_at': <int64 "
				+ std::to_string(expiry) + ">, 'refresh_token': <'refresh-" + Quoted(token)
				+ "'>}");
	}

	void setPassword(const std::string& id, const std::string& password)
	{
		store("imap_smtp:gen0:" + id,
			"{'imap-password': <'" + Quoted(password) + "'>, 'smtp-password': <''>}");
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

	static std::string Quoted(const std::string& text)
	{
		std::string quoted;
		for (char c : text) {
			if (c == '\'' || c == '\\')
				quoted += '\\';
			quoted += c;
		}
		return quoted;
	}

	static void store(const std::string& identity, const std::string& secret)
	{
		CommandResult stored = runCommand(
			{"secret-tool", "store", "--label=GOA " + identity, "goa-identity", identity}, secret);
		if (stored.status != 0)
			throw std::runtime_error("secret-tool store failed for " + identity);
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
		for (const auto& [id, email] : fGoogle) {
			file << "[Account " << id << "]\nProvider=google\nIdentity=" << email
				 << "\nPresentationIdentity=" << email
				 << "\nMailEnabled=true\nCalendarEnabled=false\nContactsEnabled=false"
				 << "\nDocumentsEnabled=false\nPhotosEnabled=false\nFilesEnabled=false"
				 << "\nPrintersEnabled=false\n\n";
		}
	}

	std::map<std::string, GoaImapAccount> fAccounts;
	std::map<std::string, std::string> fGoogle;  // id → e-mail address
	pid_t fPid = -1;
};

}  // namespace pelk::test
