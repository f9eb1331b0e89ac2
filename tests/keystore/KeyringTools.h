// Helpers for the keystore tests, which run inside tests/fixtures/with-keyring.sh.
#pragma once

#include <Command.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pelk::test {

const char* const kSignature = "application/x-vnd.QRV-Pelk";
const char* const kSchema = "application.x-vnd.QRV-Pelk";

inline std::string
keyringMode()
{
	const char* mode = std::getenv("PELK_KEYRING_MODE");
	return mode != nullptr ? mode : "";
}

// The files under the test's HOME and XDG_RUNTIME_DIR (set apart by the
// fixture) that hold BYTES.
inline std::vector<std::string>
filesHolding(const std::string& bytes)
{
	std::vector<std::string> found;
	for (const char* variable : {"HOME", "XDG_RUNTIME_DIR"}) {
		std::error_code error;
		for (const auto& entry :
			std::filesystem::recursive_directory_iterator(std::getenv(variable),
				std::filesystem::directory_options::skip_permission_denied, error)) {
			if (!entry.is_regular_file())
				continue;
			std::ifstream file(entry.path(), std::ios::binary);
			std::string content(std::istreambuf_iterator<char>(file), {});
			if (content.find(bytes) != std::string::npos)
				found.push_back(entry.path().string());
		}
	}
	return found;
}

// What secret-tool finds under the keystore's schema, or "" with a status.
inline CommandResult
secretToolLookup(const std::string& host, const std::string& user)
{
	return runCommand({"secret-tool", "lookup", "xdg:schema", kSchema, "host", host, "user", user});
}

// The process that owns the Secret Service name on the session bus.
inline pid_t
keyringDaemon()
{
	std::string reply = runChecked({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
		"--object-path", "/org/freedesktop/DBus", "--method",
		"org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets"});
	// "(uint32 1234,)"
	return static_cast<pid_t>(std::stol(reply.substr(reply.find(' ') + 1)));
}

// Stops the keyring daemon while it lives; the daemon runs on afterwards.
class StoppedDaemon {
public:
	StoppedDaemon() : fPid(keyringDaemon()) { kill(fPid, SIGSTOP); }
	~StoppedDaemon() { kill(fPid, SIGCONT); }
	StoppedDaemon(const StoppedDaemon&) = delete;
	StoppedDaemon& operator=(const StoppedDaemon&) = delete;

private:
	pid_t fPid;
};

}  // namespace pelk::test
