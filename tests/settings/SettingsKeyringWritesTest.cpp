// The keyring as the program writes it, with a real gnome-keyring: calls
// to the Secret Service are counted on the session bus (dbus-monitor). A
// save stores only what changed, the list is read with one search, and a
// store that fails never costs a password the file held.
#include "AppRunner.h"
#include "Command.h"
#include "Watchdog.h"

#include <signal.h>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const char* kSchema = "application.x-vnd.QRV-Pelk";

// Counts the Secret Service calls made on the session bus while it lives.
class BusCalls {
public:
	BusCalls() : fLog("pelk-bus-calls")
	{
		fPid = spawnCommand({"sh", "-c",
			"exec dbus-monitor --session "
			"\"type='method_call',interface='org.freedesktop.Secret.Service'\" "
			"\"type='method_call',interface='org.freedesktop.Secret.Collection'\" "
			"\"type='method_call',interface='org.freedesktop.Secret.Item'\" >"
				+ (fLog / "calls").string()});
		// The monitor is in place once its own match shows.
		EXPECT_TRUE(waitFor(
			[this] { return readFile(fLog / "calls").find("NameAcquired") != std::string::npos; }));
	}
	~BusCalls()
	{
		kill(fPid, SIGTERM);
		waitCommand(fPid);
	}

	// Calls of MEMBER so far ("CreateItem", "SearchItems", "Delete").
	size_t count(const std::string& member) const
	{
		std::string all = readFile(fLog / "calls");
		std::string needle = "member=" + member + "\n";
		size_t found = 0;
		for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1))
			found++;
		return found;
	}

private:
	TempDir fLog;
	pid_t fPid;
};

std::string
keyringPassword(const std::string& host, const std::string& user)
{
	return runCommand({"secret-tool", "lookup", "xdg:schema", kSchema, "host", host, "user", user})
		.output;
}

void
storeInKeyring(const std::string& host, const std::string& user, const std::string& password)
{
	runChecked({"secret-tool", "store", "--label=Pelk test", "xdg:schema", kSchema, "host", host,
				   "user", user},
		password);
}

// Saves now and waits until the file was written anew.
void
saveAndWait(AppRunner& app, const AppEnvironment& env)
{
	std::filesystem::remove(env.settingsFile());
	app.post('SvSr');
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
}

}  // namespace

TEST(SettingsKeyringWrites, AnUnchangedSaveStoresNothing)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(),
		{{"pop.example.com", "alice", "pw-alice", 5, "", ""},
			{"pop.example.com", "bob", "pw-bob", 5, "", ""}},
		2);
	BusCalls calls;
	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);

	saveAndWait(app, env);
	EXPECT_EQ(calls.count("CreateItem"), 2u) << "the file's passwords move into the keyring";
	EXPECT_EQ(keyringPassword("pop.example.com", "alice"), "pw-alice");
	saveAndWait(app, env);
	app.quit();
	EXPECT_EQ(calls.count("CreateItem"), 2u) << "an unchanged save stored again";
	EXPECT_EQ(calls.count("Delete"), 0u);
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_STREQ(saved.FindString("password", 0), "");
	EXPECT_STREQ(saved.FindString("password", 1), "");
}

TEST(SettingsKeyringWrites, OneChangedPasswordStoresOneAndTheListIsReadWithOneSearch)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	std::vector<Mailbox> boxes;
	for (const char* user : {"u0", "u1", "u2", "u3"}) {
		storeInKeyring("pop.example.com", user, std::string("old-") + user);
		boxes.push_back({"pop.example.com", user, "", 5, "", ""});
	}
	writeSettings(env.settingsFile(), boxes, 4);
	BusCalls calls;
	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_EQ(calls.count("SearchItems"), 1u);
	std::vector<Mailbox> rows = app.mailboxes();
	ASSERT_EQ(rows.size(), 4u);
	EXPECT_EQ(rows[2].password, "old-u2");

	// The editor's Ok on the third row, with a new password.
	pelkMailServer* third = nullptr;
	app.withList([&](ColumnListView* list) {
		third = static_cast<pelkMailServer*>(list->ItemAt(2));
		third->Retain();
	});
	third->locker.Lock();
	third->password = "new-u2";
	third->locker.Unlock();
	std::filesystem::remove(env.settingsFile());
	BMessage edited('EdtD');
	edited.AddPointer("server", third);
	app.mainWindow()->PostMessage(&edited);
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
	EXPECT_EQ(calls.count("CreateItem"), 1u);
	EXPECT_EQ(keyringPassword("pop.example.com", "u2"), "new-u2");

	// Removing a row removes its entry, and only that.
	std::filesystem::remove(env.settingsFile());
	app.withList([](ColumnListView* list) { list->Select(0); });
	app.removeSelected();
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
	app.quit();
	EXPECT_EQ(calls.count("Delete"), 1u);
	EXPECT_EQ(calls.count("CreateItem"), 1u);
	EXPECT_EQ(keyringPassword("pop.example.com", "u0"), "");
	EXPECT_EQ(keyringPassword("pop.example.com", "u1"), "old-u1");
}

// The keyring locks while the program runs: the store fails, and the
// password the file held stays in the file as it was.
TEST(SettingsKeyringWrites, AFailedStoreKeepsTheFilesPassword)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(), {{"pop.example.com", "alice", "pw-in-file", 5, "", ""}}, 1);
	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	runChecked({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
		"/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
		"['/org/freedesktop/secrets/collection/login']"});

	std::filesystem::remove(env.settingsFile());
	app.post('SvSr');
	app.expectAlert(pelkPasswords::keyStore().WarningText(), "ok");
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
	app.quit();
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_STREQ(saved.FindString("password", 0), "pw-in-file");
}
