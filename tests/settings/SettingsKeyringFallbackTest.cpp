// With no keyring to keep them (no session bus, no Secret Service, a locked
// collection), a password typed in this run stays in memory for the run and
// is written nowhere; the user is told once, in an alert and in the trace.
// A password that the settings file held is written back as it was for its
// own login, never erased, and never written for another login.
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

	// Added with a password, each saved at once: one new, and the file's
	// own password typed for another login.
	const Mailbox typedRows[] = {{"pop.example.org", "carol", kTyped, 1, "", ""},
		{"pop.example.org", "dave", kSecret, 1, "", ""}};
	for (const Mailbox& box : typedRows) {
		pelkMailServer* typed = new pelkMailServer();
		typed->hostName = box.host.c_str();
		typed->userName = box.user.c_str();
		typed->password = box.password.c_str();
		BMessage added('AddD');
		added.AddPointer("server", typed);
		window->PostMessage(&added);
		answerAlertsUntil([&] {
			return std::filesystem::exists(env.settingsFile())
				&& readFile(env.settingsFile()).find(box.user) != std::string::npos;
		});
	}
	// The passwords still serve this run.
	std::vector<Mailbox> rows = app.mailboxes();
	ASSERT_EQ(rows.size(), 4u);
	EXPECT_EQ(rows[0].password, kSecret);
	EXPECT_EQ(rows[2].password, kTyped);
	EXPECT_EQ(rows[3].password, kSecret);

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
	EXPECT_STREQ(saved.FindString("password", 3), "");
}
