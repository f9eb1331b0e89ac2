// Pelk started where no display can be opened and no keyring answers: the
// alert about the passwords cannot be shown, so it goes to standard error
// and the program carries on: its checks run against a real Dovecot and a
// quit request from another process ends it.
#include <Command.h>
#include <DovecotServer.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <KeyStore.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string
readAll(const fs::path& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// One stored mailbox, as old settings files hold it (the password in the
// file, or empty for the keyring to give).
void
addMailbox(BMessage* settings, const std::string& host, const char* user, const char* password)
{
	settings->AddString("hostname", host.c_str());
	settings->AddString("username", user);
	settings->AddString("password", password);
	settings->AddInt32("frequency", 1);
	settings->AddString("audio_file", "");
	settings->AddString("command", "");
}

template <class Done>
bool
waitUntil(Done done, std::chrono::seconds limit)
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (!done()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(100ms);
	}
	return true;
}

TEST(HeadlessStart, ChecksRunAndAQuitRequestEndsItWithTheAlertOnStandardError)
{
	PELK_REQUIRE_DOVECOT();
	Watchdog watchdog(180s);
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);

	TempDir dir("pelk-headless-start");
	fs::path config = dir / "config";
	fs::create_directories(config);
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	unsetenv("DISPLAY");
	unsetenv("PELK_DISPLAY");
	// The second mailbox's password would come from the keyring, which is
	// missing: that makes the alert at start.
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", 2);
	addMailbox(&settings, server.address(), "test", "secret");
	addMailbox(&settings, server.address(), "nobody-here", "");
	std::string bytes(settings.FlattenedSize(), '\0');
	settings.Flatten(bytes.data(), (ssize_t)bytes.size());
	std::ofstream(config / "Pelk.conf", std::ios::binary) << bytes;

	fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	std::vector<std::string> args = {PELK_PROGRAM};
	std::vector<char*> argv = detail::argvOf(args);
	pid_t pid;
	int error = posix_spawn(&pid, PELK_PROGRAM, &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	ASSERT_EQ(error, 0);

	// The first pulse comes a minute after the start; the first mailbox's
	// check logs in and gets the count. The alert of the start came before.
	std::string checked = "||| " + server.address() + " Getting Message Count";
	bool ran = waitUntil([&] { return readAll(out).find(checked) != std::string::npos; }, 100s);
	EXPECT_TRUE(ran) << readAll(out) << readAll(err);
	BKeyStore store("application/x-vnd.QRV-Pelk", "Pelk");
	std::string alert = std::string("Alert (no display to show it on):\n") + store.WarningText()
		+ "\nButtons: \"ok\"; answered \"ok\"\n";
	std::string errors = readAll(err);
	EXPECT_NE(errors.find("Pelk display: headless (no display)"), std::string::npos) << errors;
	EXPECT_NE(errors.find(alert), std::string::npos) << errors;

	CommandResult quit = runCommand({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELK_SEND_PATH,
		"application/x-vnd.QRV-Pelk", "B_QUIT_REQUESTED"});
	EXPECT_EQ(quit.status, 0) << quit.output;
	bool ended = waitUntil([&] { return waitpid(pid, &error, WNOHANG) == pid; }, 20s);
	if (!ended) {
		kill(pid, SIGKILL);
		waitpid(pid, &error, 0);
	}
	EXPECT_TRUE(ended) << "Pelk did not end after the quit request";
	EXPECT_EQ(exitStatus(error), 0);
}

}  // namespace
