// BKeyStore against a real gnome-keyring with an unlocked login collection.
#include "KeyringTools.h"

#include <KeyStore.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// Drives a key store against a live keyring daemon and reads the results back by three routes: the
// same store through Lookup, a second store standing for a later run, and the secret-tool command,
// which knows nothing of the class. Each test gets a fresh fixture and so a fresh fStore, but what
// it writes stays in the keyring for the tests after it. The tests therefore keep to their own
// host and user pairs, and whole listings are compared only after EntriesOf has filtered them by
// host. A new test must not reuse a pair that another one expects to be absent.
class KeyStoreTest : public testing::Test {
protected:
	// A fatal assertion here makes gtest skip the test body, so nothing is written to a keyring
	// the script did not set up. An unset mode variable reads as "" and fails too.
	void SetUp() override
	{
		ASSERT_EQ(keyringMode(), "unlocked") << "not started by with-keyring.sh";
	}

	// What the store finds, or "<none>".
	std::string Lookup(const char* host, const char* user)
	{
		// Filled beforehand so that a lookup which finds nothing but leaves its output untouched
		// is noticed.
		BString password("left over");
		status_t status = fStore.GetPassword(host, user, &password);
		if (status == B_ENTRY_NOT_FOUND) {
			EXPECT_TRUE(password.IsEmpty());
			return "<none>";
		}
		// EXPECT rather than ASSERT, since ASSERT macros can only be used in functions returning
		// void. Any other error is thus recorded as a failure and the test goes on.
		EXPECT_EQ(status, B_OK);
		return password.String();
	}

	// Declared before fStore, so it is constructed first and destroyed last: its 60 seconds also
	// cover the store's own construction and destruction.
	Watchdog fWatchdog{60s};
	// Every entry the keyring holds for HOSTS (the tests share one keyring).
	BKeyStore::Entries EntriesOf(BKeyStore& store, const std::set<std::string>& hosts)
	{
		BKeyStore::Entries all, found;
		EXPECT_EQ(store.GetAllPasswords(&all), B_OK);
		// The key is a pair of host and user, so login.first is the host.
		for (const auto& [login, password] : all) {
			if (hosts.count(login.first) > 0)
				found[login] = password;
		}
		return found;
	}

	BKeyStore fStore{kSignature, "Pelk"};
};

}  // namespace

TEST_F(KeyStoreTest, StoresLooksUpAndReplaces)
{
	EXPECT_EQ(Lookup("pop.example.org", "bob"), "<none>");
	ASSERT_EQ(fStore.SetPassword("pop.example.org", "bob", "first"), B_OK);
	EXPECT_EQ(Lookup("pop.example.org", "bob"), "first");
	ASSERT_EQ(fStore.SetPassword("pop.example.org", "bob", "second"), B_OK);
	EXPECT_EQ(Lookup("pop.example.org", "bob"), "second");
	// A store that has fallen back to memory still answers lookups, so the right passwords alone
	// do not prove that the keyring was used.
	EXPECT_TRUE(fStore.IsPersistent());
	EXPECT_FALSE(fStore.ShouldWarnUser());

	// The next run's store finds it.
	BKeyStore nextRun(kSignature, "Pelk");
	BString password;
	ASSERT_EQ(nextRun.GetPassword("pop.example.org", "bob", &password), B_OK);
	EXPECT_EQ(password, "second");
}

TEST_F(KeyStoreTest, KeepsEveryHostAndUserApart)
{
	ASSERT_EQ(fStore.SetPassword("mail.example.org", "ann", "ann's"), B_OK);
	ASSERT_EQ(fStore.SetPassword("mail.example.org", "ben", "ben's"), B_OK);
	ASSERT_EQ(fStore.SetPassword("pop.example.net", "ann", "other host"), B_OK);
	EXPECT_EQ(Lookup("mail.example.org", "ann"), "ann's");
	EXPECT_EQ(Lookup("mail.example.org", "ben"), "ben's");
	EXPECT_EQ(Lookup("pop.example.net", "ann"), "other host");
	// This pair is never stored, though its user exists on the other host and its host has another
	// user. A search matching only one of the two attributes would find something here.
	EXPECT_EQ(Lookup("pop.example.net", "ben"), "<none>");
}

TEST_F(KeyStoreTest, PasswordsRoundTripByteForByte)
{
	// In turn: multi-byte UTF-8, characters a shell would interpret, outer spaces that trimming
	// would lose, and a long value.
	const std::vector<std::string> passwords{
		"Grüße, 日本語 ✓",
		"it's \"quoted\" `and` $(not run) \\ ; | &",
		" leading and trailing spaces ",
		std::string(2000, 'x'),
	};
	for (size_t i = 0; i < passwords.size(); i++) {
		std::string user = "user" + std::to_string(i);
		ASSERT_EQ(fStore.SetPassword("round.example.org", user.c_str(), passwords[i].c_str()),
			B_OK);
		EXPECT_EQ(Lookup("round.example.org", user.c_str()), passwords[i]) << "password " << i;
	}
}

TEST_F(KeyStoreTest, EmptyPasswordAndRemoveDeleteTheEntry)
{
	ASSERT_EQ(fStore.SetPassword("gone.example.org", "eve", "secret"), B_OK);
	ASSERT_EQ(fStore.SetPassword("gone.example.org", "eve", ""), B_OK);
	EXPECT_EQ(Lookup("gone.example.org", "eve"), "<none>");
	// Asks the keyring directly: a non-zero status means that the item is gone, not merely stored
	// with an empty password.
	EXPECT_NE(secretToolLookup("gone.example.org", "eve").status, 0);

	ASSERT_EQ(fStore.SetPassword("gone.example.org", "eve", "again"), B_OK);
	EXPECT_EQ(fStore.RemovePassword("gone.example.org", "eve"), B_OK);
	EXPECT_EQ(Lookup("gone.example.org", "eve"), "<none>");
	// Removing an entry that no longer exists still counts as success.
	EXPECT_EQ(fStore.RemovePassword("gone.example.org", "eve"), B_OK);
}

TEST_F(KeyStoreTest, ItemsCarryTheSchemaAndALabel)
{
	ASSERT_EQ(fStore.SetPassword("pop.example.com", "carol", "c-pass"), B_OK);
	CommandResult found = secretToolLookup("pop.example.com", "carol");
	EXPECT_EQ(found.status, 0);
	EXPECT_EQ(found.output, "c-pass");

	std::string items = runChecked({"secret-tool", "search", "--all", "xdg:schema", kSchema, "host",
		"pop.example.com", "user", "carol"});
	EXPECT_NE(items.find("label = Pelk password for carol@pop.example.com"), std::string::npos)
		<< items;
	// The schema name is the signature with its slash turned into a dot.
	EXPECT_NE(items.find("schema = application.x-vnd.QRV-Pelk"), std::string::npos) << items;
}

TEST_F(KeyStoreTest, SeesOnlyItsOwnApplicationsItems)
{
	// Same host and user as below but without a schema attribute, so only the schema can tell this
	// item from the store's own.
	runChecked(
		{"secret-tool", "store", "--label=foreign", "host", "pop.example.org", "user", "dan"},
		"not ours");
	BKeyStore other("application/x-vnd.Other-App", "Other");
	ASSERT_EQ(other.SetPassword("pop.example.org", "dan", "other's"), B_OK);
	EXPECT_EQ(Lookup("pop.example.org", "dan"), "<none>");
	ASSERT_EQ(fStore.SetPassword("pop.example.org", "dan", "ours"), B_OK);
	BString password;
	// Storing "ours" must not have replaced the other application's item for the same login.
	ASSERT_EQ(other.GetPassword("pop.example.org", "dan", &password), B_OK);
	EXPECT_EQ(password, "other's");
}

TEST_F(KeyStoreTest, SignInTokensAreItemsOfTheirOwnBesideThePasswords)
{
	// The third argument takes the place of the word "password" in the item's label, as checked
	// below.
	BKeyStore tokens("application/x-vnd.QRV-Pelk.oauth2", "Pelk", "sign-in token");
	ASSERT_EQ(fStore.SetPassword("imap.example.com", "erin", "e-pass"), B_OK);
	ASSERT_EQ(tokens.SetPassword("imap.example.com", "erin", "e-refresh"), B_OK);
	EXPECT_EQ(Lookup("imap.example.com", "erin"), "e-pass");
	BString token;
	ASSERT_EQ(tokens.GetPassword("imap.example.com", "erin", &token), B_OK);
	EXPECT_EQ(token, "e-refresh");
	std::string items = runChecked({"secret-tool", "search", "--all", "xdg:schema",
		"application.x-vnd.QRV-Pelk.oauth2", "host", "imap.example.com", "user", "erin"});
	EXPECT_NE(items.find("label = Pelk sign-in token for erin@imap.example.com"), std::string::npos)
		<< items;

	ASSERT_EQ(tokens.RemovePassword("imap.example.com", "erin"), B_OK);
	EXPECT_EQ(Lookup("imap.example.com", "erin"), "e-pass");
	BKeyStore::Entries all;
	ASSERT_EQ(fStore.GetAllPasswords(&all), B_OK);
	EXPECT_EQ(all.count({"imap.example.com", "erin"}), 1u);
}

TEST_F(KeyStoreTest, WritesNoPasswordInTheClear)
{
	const char* password = "clear-text-canary-4711";
	testing::internal::CaptureStderr();
	ASSERT_EQ(fStore.SetPassword("pop.example.org", "fay", password), B_OK);
	EXPECT_EQ(Lookup("pop.example.org", "fay"), password);
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(errors.find(password), std::string::npos) << errors;
	// An empty result means something only because the next search, over the same directories,
	// does find the daemon's file.
	EXPECT_EQ(filesHolding(password), std::vector<std::string>{});
	// The daemon has written its encrypted keyring file.
	EXPECT_FALSE(filesHolding("GnomeKeyring").empty());
}

TEST_F(KeyStoreTest, ServesSeveralThreadsAtOnce)
{
	std::vector<std::thread> threads;
	// Sized before the threads start and never resized; each thread writes only its own element,
	// so no lock is needed.
	std::vector<std::string> found(4);
	for (int i = 0; i < 4; i++) {
		threads.emplace_back([this, i, &found] {
			std::string user = "thread" + std::to_string(i);
			std::string password = "password of " + user;
			// Leaves found[i] empty, which the comparison after the joins reports.
			if (fStore.SetPassword("threads.example.org", user.c_str(), password.c_str()) != B_OK)
				return;
			BString read;
			fStore.GetPassword("threads.example.org", user.c_str(), &read);
			found[i] = read.String();
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(found[i], "password of thread" + std::to_string(i));
	EXPECT_TRUE(fStore.IsPersistent());
}

TEST_F(KeyStoreTest, ReadsTheEntriesLibsecretWrote)
{
	const std::vector<std::array<std::string, 3>> written{
		{"written.example.org", "ann", "ann's"},
		{"imap.example.org", "ann", "Grüße ✓"},
		{"written.example.org", "bob", std::string(500, 'b')},
	};
	for (const auto& [host, user, password] : written) {
		runChecked({"secret-tool", "store", "--label=Pelk password for " + user + "@" + host,
					   "xdg:schema", kSchema, "host", host, "user", user},
			password);
	}
	runChecked(
		{"secret-tool", "store", "--label=foreign", "host", "written.example.org", "user", "cy"},
		"not ours");

	BKeyStore::Entries expected;
	for (const auto& [host, user, password] : written) {
		expected[{host, user}] = password;
		EXPECT_EQ(Lookup(host.c_str(), user.c_str()), password) << user << "@" << host;
	}
	// An exact comparison, so the foreign item for "cy" on the same host would show up as an extra
	// entry.
	EXPECT_EQ(EntriesOf(fStore, {"written.example.org", "imap.example.org"}), expected);
	EXPECT_EQ(Lookup("written.example.org", "cy"), "<none>");
}

TEST_F(KeyStoreTest, SavesManyChangesAtOnce)
{
	// More entries than the bus lets one connection await at a time.
	BKeyStore::Entries first;
	for (int i = 0; i < 300; i++)
		first[{"many.example.org", "user" + std::to_string(i)}] = "first " + std::to_string(i);
	ASSERT_EQ(fStore.SetPasswords(first), B_OK);
	EXPECT_EQ(secretToolLookup("many.example.org", "user299").output, "first 299");

	// Replace a third, remove a third (one of them never stored).
	BKeyStore::Entries changes, expected = first;
	for (int i = 0; i < 200; i++) {
		std::string user = "user" + std::to_string(i);
		// Users 0 to 99 get a new password and 100 to 199 an empty one, which removes them; 200 to
		// 299 are left alone. That leaves 200 expected entries, 100 "second" and 100 "first".
		changes[{"many.example.org", user}] = i < 100 ? "second " + std::to_string(i) : "";
		if (i < 100)
			expected[{"many.example.org", user}] = changes[{"many.example.org", user}];
		else
			expected.erase({"many.example.org", user});
	}
	changes[{"many.example.org", "nobody"}] = "";
	ASSERT_EQ(fStore.SetPasswords(changes), B_OK);
	EXPECT_TRUE(fStore.IsPersistent());

	BKeyStore nextRun(kSignature, "Pelk");
	EXPECT_EQ(EntriesOf(nextRun, {"many.example.org"}), expected);
	// Replaced, not added beside: one item per login.
	std::string items = runChecked({"secret-tool", "search", "--all", "xdg:schema", kSchema, "host",
		"many.example.org", "user", "user7"});
	size_t labels = 0;
	// Counted through secret-tool because Entries holds one password per login and would hide a
	// duplicate item. user7 is among the replaced ones.
	for (size_t at = items.find("label = "); at != std::string::npos;
		 at = items.find("label = ", at + 1))
		labels++;
	EXPECT_EQ(labels, 1u) << items;
}

TEST_F(KeyStoreTest, SendsNoSecretOverTheBusInTheClear)
{
	const std::string password = "bus-canary-password-0815";
	std::string capture = std::string(std::getenv("HOME")) + "/bus.pcap";
	// With exec the shell becomes dbus-monitor, so the SIGTERM below reaches the monitor itself
	// and not a parent shell.
	pid_t monitor = spawnCommand(
		{"sh", "-c", "exec dbus-monitor --session --pcap >'" + capture + "' 2>/dev/null"});
	// The capture starts with its header once the monitor is on the bus.
	auto started = [&] {
		// The overload with an error code does not throw while the file does not exist yet.
		std::error_code missing;
		std::uintmax_t size = std::filesystem::file_size(capture, missing);
		return !missing && size > 0;
	};
	// Waits at most about 5 seconds, 100 rounds of 50 ms.
	for (int i = 0; i < 100 && !started(); i++)
		std::this_thread::sleep_for(50ms);
	ASSERT_TRUE(started());
	std::this_thread::sleep_for(200ms);

	ASSERT_EQ(fStore.SetPassword("pop.example.org", "gil", password.c_str()), B_OK);
	// A second store makes the password cross the bus again, this time on the way back from the
	// daemon.
	BKeyStore nextRun(kSignature, "Pelk");
	BString read;
	ASSERT_EQ(nextRun.GetPassword("pop.example.org", "gil", &read), B_OK);
	EXPECT_EQ(read, password.c_str());
	// Gives the monitor time to receive the last messages; it is then ended and waited for before
	// the capture is read.
	std::this_thread::sleep_for(200ms);
	kill(monitor, SIGTERM);
	waitCommand(monitor);

	std::ifstream file(capture, std::ios::binary);
	std::string traffic(std::istreambuf_iterator<char>(file), {});
	// The monitor saw the sessions being opened, but never the password.
	EXPECT_NE(traffic.find("dh-ietf1024-sha256-aes128-cbc-pkcs7"), std::string::npos);
	// Proves that the storing call was captured, without which the missing password would show
	// nothing.
	EXPECT_NE(traffic.find("CreateItem"), std::string::npos);
	EXPECT_EQ(traffic.find(password), std::string::npos);
}
