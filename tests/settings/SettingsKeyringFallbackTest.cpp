// With no keyring to keep them (no session bus, no Secret Service, a locked
// collection), a password typed in this run stays in memory for the run and
// is written nowhere; the user is told once, in an alert and in the trace.
// A password that the settings file held is written back as it was, never
// erased.
#include "AppRunner.h"
#include "Watchdog.h"

#include <KeyStore.h>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const char* kSecret = "From-The-File-7";
const char* kTyped = "Kept-Only-In-Memory-8";

// Every file under the folder that holds the text.
std::vector<std::string>
filesHolding(const std::filesystem::path& folder, const std::string& text)
{
	std::vector<std::string> found;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
		if (entry.is_regular_file() && readFile(entry.path()).find(text) != std::string::npos)
			found.push_back(entry.path().string());
	}
	return found;
}

}  // namespace

TEST(SettingsKeyringFallback, UserIsToldOnceAndNoPasswordIsWrittenInTheClear)
{
	Watchdog watchdog(90s);
	AppEnvironment env;
	std::filesystem::path trace = env.root() / "home" / "stdout.txt";
	writeSettings(env.settingsFile(),
		{{"pop.example.com", "alice", kSecret, 1, "", ""},
			{"pop.example.com", "bob", "", 5, "", ""}},
		2);
	const char* mode = getenv("PELK_KEYRING_MODE");
	SCOPED_TRACE(std::string("keyring: ") + (mode ? mode : "?"));

	StdoutCapture capture(trace);
	AppRunner app;
	int alerts = 0;
	std::string warning;
	// Presses every alert that shows until done() holds; the warning may
	// come at the start (a lookup failed) or at the first save (a store
	// failed).
	auto answerAlertsUntil = [&](const std::function<bool()>& done) {
		ASSERT_TRUE(waitFor([&] {
			if (BAlert* alert = app.waitForAlert(0)) {
				AlertContent content = AppRunner::contentOf(alert);
				warning = content.text;
				EXPECT_EQ(content.buttons, std::vector<std::string>{"ok"});
				AppRunner::press(alert);
				alerts++;
			}
			return done();
		}));
	};
	answerAlertsUntil([&] { return HeadlessBackend::Get()->WaitForWindow("Pelk", 0) != nullptr; });
	pelkWindow* window = app.mainWindow();
	ASSERT_NE(window, nullptr);

	// Added with a password: saved at once.
	pelkMailServer* typed = new pelkMailServer();
	typed->hostName = "pop.example.org";
	typed->userName = "carol";
	typed->password = kTyped;
	BMessage added('AddD');
	added.AddPointer("server", typed);
	window->PostMessage(&added);
	answerAlertsUntil([&] {
		return std::filesystem::exists(env.settingsFile())
			&& readFile(env.settingsFile()).find("carol") != std::string::npos;
	});
	// The passwords still serve this run.
	std::vector<Mailbox> rows = app.mailboxes();
	ASSERT_EQ(rows.size(), 3u);
	EXPECT_EQ(rows[0].password, kSecret);
	EXPECT_EQ(rows[2].password, kTyped);

	be_app->PostMessage(B_QUIT_REQUESTED);
	answerAlertsUntil([&] { return app.finished(); });
	app.joinAfterQuit();

	EXPECT_EQ(alerts, 1);
	EXPECT_FALSE(warning.empty());
	EXPECT_EQ(warning, pelkPasswords::keyStore().WarningText());
	EXPECT_NE(capture.text().find(warning), std::string::npos) << capture.text();
	EXPECT_EQ(capture.text().find(kSecret), std::string::npos);
	EXPECT_EQ(capture.text().find(kTyped), std::string::npos);
	EXPECT_EQ(filesHolding(env.root(), kTyped), std::vector<std::string>{});
	EXPECT_EQ(filesHolding(env.root(), kSecret), std::vector<std::string>{env.settingsFile()});
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_STREQ(saved.FindString("password", 0), kSecret);
	EXPECT_STREQ(saved.FindString("password", 1), "");
	EXPECT_STREQ(saved.FindString("password", 2), "");
}
