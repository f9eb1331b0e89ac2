// The settings file written by the program and read back by it: a stored
// list comes back in order, and the file it saves holds the same list with
// every "password" item empty, the passwords being in the keyring.
#include "AppRunner.h"
#include "Command.h"
#include "Watchdog.h"

#include <climits>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const char* kSchema = "application.x-vnd.QRV-Pelk";

// The keyring's password for the login, or "<none>".
std::string
keyringPassword(const std::string& host, const std::string& user)
{
	CommandResult found =
		runCommand({"secret-tool", "lookup", "xdg:schema", kSchema, "host", host, "user", user});
	return found.status == 0 ? found.output : "<none>";
}

size_t
keyringItems()
{
	std::string items =
		runCommand({"secret-tool", "search", "--all", "xdg:schema", kSchema}).output;
	size_t count = 0;
	for (size_t at = items.find("\n["); at != std::string::npos; at = items.find("\n[", at + 1))
		count++;
	return count + (items.rfind("[", 0) == 0 ? 1 : 0);
}

// Every row's "security" is the one given (not checked when NULL) and its
// "certificate" and "account" empty: no pin and no online account come
// from nowhere. "protocol" holds each row's code, 'POP3' where protocols
// does not say otherwise. Every row signs in with its password.
void
expectSaved(const std::filesystem::path& file, const std::vector<Mailbox>& rows,
	const char* security = "none", std::vector<int32> protocols = {})
{
	protocols.resize(rows.size(), 'POP3');
	BMessage saved;
	ASSERT_EQ(readSettings(file, &saved), B_OK);
	EXPECT_EQ(saved.what, (uint32)'SvSr');
	EXPECT_EQ(saved.FindInt32("pelk:length"), (int32)rows.size());
	if (rows.empty()) {
		EXPECT_EQ(fieldNames(saved), std::vector<std::string>{"pelk:length"});
		return;
	}
	EXPECT_EQ(fieldNames(saved),
		(std::vector<std::string>{"pelk:length", "hostname", "username", "password", "frequency",
			"audio_file", "command", "security", "certificate", "account", "protocol", "name",
			"signin", "oauth_issuer", "oauth_client", "oauth_scopes", "token_command", "preview",
			"folders", "keep_new"}));
	for (const char* field :
		{"hostname", "username", "password", "frequency", "audio_file", "command", "security",
			"certificate", "account", "protocol", "name", "signin", "oauth_issuer", "oauth_client",
			"oauth_scopes", "token_command", "preview", "folders", "keep_new"}) {
		type_code type;
		int32 count = 0;
		ASSERT_EQ(saved.GetInfo(field, &type, &count), B_OK) << field;
		EXPECT_EQ(count, (int32)rows.size()) << field;
		bool number = strcmp(field, "frequency") == 0 || strcmp(field, "protocol") == 0;
		bool flag = strcmp(field, "preview") == 0 || strcmp(field, "keep_new") == 0;
		EXPECT_EQ(type, flag ? B_BOOL_TYPE : number ? B_INT32_TYPE : B_STRING_TYPE) << field;
	}
	for (size_t i = 0; i < rows.size(); i++) {
		SCOPED_TRACE("row " + std::to_string(i));
		EXPECT_STREQ(saved.FindString("hostname", i), rows[i].host.c_str());
		EXPECT_STREQ(saved.FindString("username", i), rows[i].user.c_str());
		EXPECT_STREQ(saved.FindString("password", i), "");
		// Rows from files without names have none.
		EXPECT_STREQ(saved.FindString("name", i), "");
		EXPECT_EQ(saved.FindInt32("frequency", i), rows[i].interval);
		EXPECT_STREQ(saved.FindString("audio_file", i), rows[i].sound.c_str());
		EXPECT_STREQ(saved.FindString("command", i), rows[i].command.c_str());
		// Rows from before sign-ins other than the password sign in with it.
		EXPECT_STREQ(saved.FindString("signin", i), "password");
		EXPECT_STREQ(saved.FindString("token_command", i), "");
		if (security != nullptr) {
			EXPECT_STREQ(saved.FindString("security", i), security);
			EXPECT_STREQ(saved.FindString("certificate", i), "");
		}
		EXPECT_STREQ(saved.FindString("account", i), "");
		EXPECT_EQ(saved.FindInt32("protocol", i), protocols[i]);
		// Rows from files without the choice count new mail as before.
		bool keepNew = true;
		EXPECT_EQ(saved.FindBool("keep_new", i, &keepNew), B_OK);
		EXPECT_FALSE(keepNew);
	}
}

// The folders each row watches, as the list holds them.
std::vector<std::vector<std::string>>
watchedFolders(AppRunner& app)
{
	std::vector<std::vector<std::string>> folders;
	app.withList([&](ColumnListView* list) {
		for (int32 i = 0; i < list->CountItems(); i++)
			folders.push_back(static_cast<pelkMailServer*>(list->ItemAt(i))->folders);
	});
	return folders;
}

struct RoundTrip {
	const char* name;
	std::vector<Mailbox> stored;
	int32 length;
	uint32 what;
	std::vector<Mailbox> rows;  // as loaded, passwords included
};

const Mailbox kPlain{"pop.example.com", "alice", "", 5, "/tmp/ding.wav", "echo hi"};
const Mailbox kEmpty{"", "", "", 0, "", ""};
const Mailbox kShell{"  spaced host  ", "user name", "", 61, "/path with spaces/s.wav",
	"xterm -e 'mutt -f \"$MAIL\"' & echo `date`; ls | wc >/dev/null \\"};
const Mailbox kUtf8{"пошта.example.рф", "Jürgen", "", 1, "/home/jürgen/♪.ogg",
	"notify-send \"Neue Post ✉\""};

std::vector<Mailbox>
withEmptyRows(std::vector<Mailbox> rows, int count)
{
	rows.insert(rows.end(), count, kEmpty);
	return rows;
}

const RoundTrip kRoundTrips[] = {
	{"NoMailboxes", {}, 0, 'SvSr', {}},
	{"ArbitraryTexts", {kPlain, kEmpty, kShell, kUtf8}, 4, 'SvSr', {kPlain, kEmpty, kShell, kUtf8}},
	{"LengthBeyondArrays", {kPlain, kUtf8}, 5, 'SvSr', withEmptyRows({kPlain, kUtf8}, 3)},
	{"LengthShorterThanArrays", {kPlain, kUtf8, kShell}, 2, 'SvSr', {kPlain, kUtf8}},
	{"NegativeLength", {kPlain, kUtf8}, -3, 'SvSr', {}},
	// Rows past the arrays stop at 100 (kMaxRowsBeyondArrays).
	{"HugeLength", {kPlain}, INT32_MAX, 'SvSr', withEmptyRows({kPlain}, 100)},
	{"OtherCode", {kPlain, kShell}, 2, 'XXXX', {kPlain, kShell}},
	{"PasswordInFile", {{"pop.example.com", "bob", "hunter2 é", 3, "", ""}, kUtf8}, 2, 'SvSr',
		{{"pop.example.com", "bob", "hunter2 é", 3, "", ""}, kUtf8}},
};

class SettingsRoundTrip : public testing::TestWithParam<RoundTrip> {};

}  // namespace

TEST_P(SettingsRoundTrip, ComesBackInOrderAndSavesWithoutPasswords)
{
	Watchdog watchdog(60s);
	const RoundTrip& trip = GetParam();
	AppEnvironment env;
	writeSettings(env.settingsFile(), trip.stored, trip.length, trip.what);

	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_EQ(app.mailboxes(), trip.rows);
	// Their checks at the start end on hosts that do not resolve, keeping
	// the counts as read.
	app.waitForStartChecks();
	app.withList([](ColumnListView* list) {
		for (int32 i = 0; i < list->CountItems(); i++) {
			pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(i));
			EXPECT_EQ(server->newCount, 0);
			EXPECT_EQ(server->totalCount, 0);
			EXPECT_EQ(server->tickCounter, 0);
			EXPECT_STREQ(server->GetColumnContentText(1), "0");
			EXPECT_STREQ(server->GetColumnContentText(2), "0");
			// Files without the security array: checked in the clear, as ever.
			EXPECT_STREQ(server->security.String(), "none");
			EXPECT_STREQ(server->certificate.String(), "");
		}
	});
	app.quit();

	expectSaved(env.settingsFile(), trip.rows);
	for (const Mailbox& row : trip.rows) {
		if (!row.password.empty()) {
			EXPECT_EQ(keyringPassword(row.host, row.user), row.password);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRoundTrip, testing::ValuesIn(kRoundTrips),
	[](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// "protocol" is optional: a file without it (every file written before
// IMAP) reads as POP3, and so do an unknown code and a missing item.
TEST(SettingsProtocol, ReadWhereGivenPop3OtherwiseAndAlwaysSaved)
{
	Watchdog watchdog(60s);
	const std::vector<Mailbox> rows = {kPlain, kShell, kUtf8, kEmpty};
	struct Case {
		const char* name;
		std::vector<int32> stored;  // none: no "protocol" array at all
		std::vector<int32> read;
	};
	const Case cases[] = {
		{"no array", {}, {'POP3', 'POP3', 'POP3', 'POP3'}},
		{"given, unknown, missing", {'IMAP', 'POP3', 'XXXX'}, {'IMAP', 'POP3', 'POP3', 'POP3'}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AppEnvironment env;
		BMessage settings = settingsMessage(rows, rows.size());
		for (int32 code : c.stored)
			settings.AddInt32("protocol", code);
		writeFile(env.settingsFile(), flattened(settings));

		AppRunner app;
		ASSERT_NE(app.mainWindow(), nullptr);
		std::vector<int32> read;
		app.withList([&](ColumnListView* list) {
			for (int32 i = 0; i < list->CountItems(); i++)
				read.push_back(static_cast<pelkMailServer*>(list->ItemAt(i))->protocol);
		});
		EXPECT_EQ(read, c.read);
		app.quit();
		expectSaved(env.settingsFile(), rows, "none", c.read);
	}
}

// "folders" is optional: a file without it (every file written before
// folders) watches the INBOX of every row, and so does a missing item. The
// names are saved as the editor shows them and read back the same.
TEST(SettingsFolders, TheInboxUnlessGivenAndSavedAsShown)
{
	Watchdog watchdog(60s);
	using Folders = std::vector<std::string>;
	const std::vector<Mailbox> rows = {kPlain, kShell, kUtf8};
	struct Case {
		const char* name;
		std::vector<const char*> stored;  // none: no "folders" array at all
		std::vector<Folders> read;
		std::vector<const char*> saved;
	} cases[] = {
		{"no array", {}, {{}, {}, {}}, {"", "", ""}},
		{"given, empty, missing", {" Work,Lists/Rust ,, inbox,Work", ""},
			{{"Work", "Lists/Rust", "INBOX"}, {}, {}}, {"Work, Lists/Rust, INBOX", "", ""}},
		{"UTF-8 names", {"Entw\xc3\xbcrfe", "&", "\xe6\x97\xa5\xe6\x9c\xac"},
			{{"Entw\xc3\xbcrfe"}, {"&"}, {"\xe6\x97\xa5\xe6\x9c\xac"}},
			{"Entw\xc3\xbcrfe", "&", "\xe6\x97\xa5\xe6\x9c\xac"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		AppEnvironment env;
		BMessage settings = settingsMessage(rows, rows.size());
		for (const char* folders : c.stored)
			settings.AddString("folders", folders);
		writeFile(env.settingsFile(), flattened(settings));
		for (int start = 0; start < 2; start++) {
			SCOPED_TRACE(start == 0 ? "as written" : "as saved");
			AppRunner app;
			ASSERT_NE(app.mainWindow(), nullptr);
			EXPECT_EQ(watchedFolders(app), c.read);
			app.quit();
			BMessage saved;
			ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
			for (size_t i = 0; i < rows.size(); i++)
				EXPECT_STREQ(saved.FindString("folders", i), c.saved[i]) << "row " << i;
		}
	}
}

// A password that the file held is read from the keyring at the next start.
TEST(SettingsPasswords, MovedToTheKeyringAndReadBackFromIt)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(), {{"pop.example.com", "carol", "s3cret", 2, "", ""}}, 1);
	{
		AppRunner app;
		ASSERT_NE(app.mainWindow(), nullptr);
		app.quit();
	}
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	EXPECT_STREQ(saved.FindString("password", 0), "");
	EXPECT_EQ(keyringPassword("pop.example.com", "carol"), "s3cret");
	EXPECT_EQ(readFile(env.settingsFile()).find("s3cret"), std::string::npos);

	// The next start: the reader alone (one application per process).
	pelkTopView* view = new pelkTopView(BRect(0, 0, 200, 380), "mainView");
	ASSERT_EQ(view->serverList->CountItems(), 1);
	pelkMailServer* server = static_cast<pelkMailServer*>(view->serverList->RemoveItem((int32)0));
	EXPECT_STREQ(server->password.String(), "s3cret");
	server->Release();
	delete view;
}

TEST(SettingsPasswords, SameHostAndUserShareOneEntry)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(),
		{{"pop.example.com", "dave", "same", 1, "", "first"},
			{"pop.example.com", "dave", "same", 9, "", "second"},
			{"pop.example.com", "erin", "other", 1, "", ""},
			// Same login, no password of its own: it shares the one above.
			{"pop.example.com", "dave", "", 3, "", "third"}},
		4);
	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	app.quit();
	expectSaved(env.settingsFile(),
		{{"pop.example.com", "dave", "", 1, "", "first"},
			{"pop.example.com", "dave", "", 9, "", "second"},
			{"pop.example.com", "erin", "", 1, "", ""},
			{"pop.example.com", "dave", "", 3, "", "third"}});
	EXPECT_EQ(keyringItems(), 2u);
	EXPECT_EQ(keyringPassword("pop.example.com", "dave"), "same");
	EXPECT_EQ(keyringPassword("pop.example.com", "erin"), "other");
}

// 'SvSr' saves at once, to the application or through the main window, and
// the program goes on.
TEST(SettingsSave, SvSrWritesAtOnceAndTheProgramGoesOn)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	AppRunner app;
	pelkWindow* window = app.mainWindow();
	ASSERT_NE(window, nullptr);
	ASSERT_FALSE(std::filesystem::exists(env.settingsFile()));

	app.post('SvSr');
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
	expectSaved(env.settingsFile(), {});

	// A mailbox added as the editor adds one, then saved through the window.
	pelkMailServer* server = new pelkMailServer();
	server->hostName = "pop.example.net";
	server->userName = "frank";
	server->interval = 7;
	server->commandLine = "true";
	BMessage added('AddD');
	added.AddPointer("server", server);
	window->PostMessage(&added);
	window->PostMessage('SvSr');
	ASSERT_TRUE(waitFor([&] {
		BMessage saved;
		return readSettings(env.settingsFile(), &saved) == B_OK
			&& saved.FindInt32("pelk:length") == 1;
	}));
	// A record made in code is "none" ("TLS" comes from the editor's form).
	expectSaved(env.settingsFile(), {{"pop.example.net", "frank", "", 7, "", "true"}});

	EXPECT_FALSE(app.finished());
	EXPECT_TRUE(app.mainLayer()->Sync());
	app.quit();
	expectSaved(env.settingsFile(), {{"pop.example.net", "frank", "", 7, "", "true"}});
}

// The close box quits too, and the save still sees the list.
TEST(SettingsSave, CloseBoxSavesTheList)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	writeSettings(env.settingsFile(), {kPlain, kShell}, 2);
	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	std::filesystem::remove(env.settingsFile());
	app.mainLayer()->CloseBox();
	app.joinAfterQuit();
	expectSaved(env.settingsFile(), {kPlain, kShell});
}

// The security and the pinned certificate of every row come back and are
// saved for every row; in a file that has the "security" array, a row
// without an item of it is a TLS one.
TEST(SettingsSecurity, ComeBackAndAreSavedForEveryRow)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	const std::string pin(64, 'a');
	const std::string otherPin = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
	BMessage stored = settingsMessage({kPlain, kEmpty, kShell, kUtf8}, 4);
	for (const char* security : {"starttls", "none", "tls"})
		stored.AddString("security", security);
	for (const std::string& certificate : {std::string(), pin, std::string(), otherPin})
		stored.AddString("certificate", certificate.c_str());
	writeFile(env.settingsFile(), flattened(stored));
	const std::vector<std::pair<std::string, std::string>> expected = {{"starttls", ""},
		{"none", pin}, {"tls", ""}, {"tls", otherPin}};

	AppRunner app;
	ASSERT_NE(app.mainWindow(), nullptr);
	EXPECT_EQ(app.mailboxes(), (std::vector<Mailbox>{kPlain, kEmpty, kShell, kUtf8}));
	EXPECT_EQ(app.securities(), expected);
	app.quit();

	expectSaved(env.settingsFile(), {kPlain, kEmpty, kShell, kUtf8}, nullptr);
	BMessage saved;
	ASSERT_EQ(readSettings(env.settingsFile(), &saved), B_OK);
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(saved.FindString("security", i), expected[i].first) << i;
		EXPECT_EQ(saved.FindString("certificate", i), expected[i].second) << i;
	}
}
