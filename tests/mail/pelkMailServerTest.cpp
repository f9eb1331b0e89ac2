// The mailbox record: construction from settings, its saved form, its cells
// and its command line.
#include "CheckRun.h"

#include <TempDir.h>

#include <pelkMailServer.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks the mailbox record against settings kept as parallel arrays: each name holds one item per
// mailbox, and a record is built from the items at one index. The helper gives three complete
// rows, which tests read as they are or extend with further arrays. The saving tests append
// records one after another to a single message and build new records from it, so the order of
// saving decides the index to read back. The last tests run real shell commands that append to a
// file in a temporary directory.
BMessage
ThreeEntries()
{
	BMessage settings('SvSr');
	// Every value carries its row number, so a record that took an item from the wrong row would
	// show it: row 2 has "pop2.example.org", "user2" and 12.
	for (int i = 0; i < 3; i++) {
		std::string n = std::to_string(i);
		settings.AddString("hostname", ("pop" + n + ".example.org").c_str());
		settings.AddString("username", ("user" + n).c_str());
		settings.AddString("password", ("pw" + n).c_str());
		settings.AddInt32("frequency", 10 + i);
		settings.AddString("audio_file", ("/sounds/" + n + ".wav").c_str());
		settings.AddString("command", ("mail-" + n).c_str());
	}
	return settings;
}

TEST(MailServerRecord, TakesItsEntryFromTheSettings)
{
	BMessage settings = ThreeEntries();
	// The settings have no protocol item, so the 'POP3' expected below is the record's default;
	// the interval is 10 + 2 = 12.
	pelkMailServer server(&settings, 2);
	EXPECT_STREQ(server.hostName.String(), "pop2.example.org");
	EXPECT_STREQ(server.userName.String(), "user2");
	EXPECT_STREQ(server.password.String(), "pw2");
	EXPECT_EQ(server.interval, 12);
	EXPECT_STREQ(server.soundPath.String(), "/sounds/2.wav");
	EXPECT_STREQ(server.commandLine.String(), "mail-2");
	EXPECT_EQ(server.protocol, 'POP3');
	EXPECT_EQ(server.newCount, 0);
	EXPECT_EQ(server.totalCount, 0);
	EXPECT_EQ(server.tickCounter, 0);
	EXPECT_TRUE(server.idList.isEmpty());
	EXPECT_FALSE(server.connected);
	EXPECT_EQ(pelk::test::Cells(&server), (std::vector<std::string>{"pop2.example.org", "0", "0"}));
}

TEST(MailServerRecord, MissingValuesAreEmpty)
{
	BMessage settings('SvSr');
	settings.AddString("hostname", "only.example.org");
	pelkMailServer server(&settings, 0);
	EXPECT_STREQ(server.hostName.String(), "only.example.org");
	EXPECT_STREQ(server.userName.String(), "");
	EXPECT_EQ(server.interval, 0);
	EXPECT_STREQ(server.commandLine.String(), "");
	// The only row is 0. An index past the end gives a record with an empty host name, not a
	// failure.
	pelkMailServer beyond(&settings, 5);
	EXPECT_STREQ(beyond.hostName.String(), "");
}

TEST(MailServerRecord, SavesSixFieldsWithoutThePassword)
{
	BMessage settings = ThreeEntries();
	BMessage saved('SvSr');
	// Each save adds one item per array, so these records become rows 0 to 2 and the one built by
	// hand below becomes row 3.
	for (int i = 0; i < 3; i++)
		pelkMailServer(&settings, i).saveToMessage(&saved);
	pelkMailServer empty;
	empty.hostName = "new.example.org";
	empty.password = "secret";
	empty.interval = 5;
	empty.saveToMessage(&saved);

	// The fourth record sets no user name, sound or command, yet all six arrays must reach 4
	// items. An array that skipped an unset value would fall behind, and the next record's item
	// would slide into the wrong row.
	for (const char* name :
		{"hostname", "username", "password", "frequency", "audio_file", "command"}) {
		SCOPED_TRACE(name);
		type_code type;
		int32 count = 0;
		ASSERT_EQ(saved.GetInfo(name, &type, &count), B_OK);
		EXPECT_EQ(count, 4);
	}
	for (int i = 0; i < 4; i++)
		EXPECT_STREQ(saved.FindString("password", i), "") << "passwords never go to the file";
	EXPECT_STREQ(saved.FindString("audio_file", 3), "");
	EXPECT_STREQ(saved.FindString("command", 3), "");

	// Read back, every record has its settings again and starts from zero.
	pelkMailServer again(&saved, 3);
	EXPECT_STREQ(again.hostName.String(), "new.example.org");
	EXPECT_EQ(again.interval, 5);
	EXPECT_EQ(again.totalCount, 0);
	pelkMailServer first(&saved, 0);
	EXPECT_STREQ(first.soundPath.String(), "/sounds/0.wav");
	EXPECT_STREQ(first.commandLine.String(), "mail-0");
	EXPECT_EQ(first.interval, 10);
}

// The online account a mailbox signs in with comes back after a save; rows
// from files without the array have none.
TEST(MailServerRecord, KeepsItsOnlineAccount)
{
	BMessage settings = ThreeEntries();
	pelkMailServer old(&settings, 0);
	EXPECT_STREQ(old.account.String(), "");
	BMessage saved('SvSr');
	old.saveToMessage(&saved);
	pelkMailServer fromAccount;
	fromAccount.account = "account_1700000000_0";
	// Saved second, so it must be row 1. If the record without an account had added no item, this
	// account would land at index 0 and be read as that record's.
	fromAccount.saveToMessage(&saved);
	EXPECT_STREQ(pelkMailServer(&saved, 0).account.String(), "");
	EXPECT_STREQ(pelkMailServer(&saved, 1).account.String(), "account_1700000000_0");
}

// "preview": an optional bool array; a file without it shows previews.
TEST(MailServerRecord, PreviewChoiceIsSavedAndMissingMeansOn)
{
	BMessage old('SvSr');
	old.AddString("hostname", "old.example.org");
	EXPECT_TRUE(pelkMailServer(&old, 0).preview);

	BMessage saved('SvSr');
	// Row 0 is saved as on and row 1 as off. As a missing item also reads as on, it is row 1 that
	// shows the choice was really stored.
	for (bool shown : {true, false}) {
		pelkMailServer record;
		record.preview = shown;
		record.saveToMessage(&saved);
	}
	EXPECT_TRUE(pelkMailServer(&saved, 0).preview);
	EXPECT_FALSE(pelkMailServer(&saved, 1).preview);
}

TEST(MailServerRecord, SignInSettingsAndOldFiles)
{
	BMessage settings = ThreeEntries();
	for (const char* kind : {"browser", "command", "oauth"})
		settings.AddString("signin", kind);
	settings.AddString("oauth_issuer", "https://accounts.google.com");
	settings.AddString("oauth_client", "client-1");
	settings.AddString("oauth_scopes", "https://mail.google.com/");
	// The empty item holds row 0's place, so that the command falls to row 1. The issuer array has
	// one item only, and rows 1 and 2 read it as empty.
	settings.AddString("token_command", "");
	settings.AddString("token_command", "pass show mail-token");
	struct {
		int index;
		const char* signIn;  // as the record keeps it: empty is the password
		const char* issuer;
		const char* command;
	} rows[] = {
		{0, "browser", "https://accounts.google.com", ""},
		{1, "command", "", "pass show mail-token"}, {2, "", "", ""},  // unknown: the password
	};
	BMessage saved('SvSr');
	for (const auto& row : rows) {
		pelkMailServer server(&settings, row.index);
		EXPECT_STREQ(server.signIn.String(), row.signIn) << row.index;
		EXPECT_STREQ(server.oauthIssuer.String(), row.issuer) << row.index;
		EXPECT_STREQ(server.tokenCommand.String(), row.command) << row.index;
		server.saveToMessage(&saved);
	}
	pelkMailServer first(&settings, 0);
	EXPECT_STREQ(first.oauthClient.String(), "client-1");
	EXPECT_STREQ(first.oauthScopes.String(), "https://mail.google.com/");

	// Saved, every row has each item; the unknown kind is the password.
	EXPECT_STREQ(saved.FindString("signin", 0), "browser");
	// The record keeps the password sign-in as an empty string but writes it out as "password";
	// reading that back gives the empty string again, as checked below.
	EXPECT_STREQ(saved.FindString("signin", 2), "password");
	EXPECT_STREQ(saved.FindString("token_command", 1), "pass show mail-token");
	pelkMailServer again(&saved, 0);
	EXPECT_STREQ(again.oauthIssuer.String(), "https://accounts.google.com");
	EXPECT_STREQ(pelkMailServer(&saved, 2).signIn.String(), "");

	// A file from before has none of the arrays: the password.
	BMessage old = ThreeEntries();
	EXPECT_STREQ(pelkMailServer(&old, 1).signIn.String(), "");
}

TEST(MailServerRecord, CellsShowTheCounts)
{
	pelkMailServer server;
	server.hostName = "pop.example.org";
	server.newCount = 3;
	server.totalCount = 10;
	server.updateColumns();
	EXPECT_EQ(pelk::test::Cells(&server), (std::vector<std::string>{"pop.example.org", "3", "10"}));
	// A negative count and the largest int32 must appear in full, neither clamped nor shortened.
	server.newCount = -7;
	server.totalCount = 2147483647;
	server.updateColumns();
	EXPECT_EQ(pelk::test::Cells(&server),
		(std::vector<std::string>{"pop.example.org", "-7", "2147483647"}));
}

TEST(MailServerRecord, RunsItsCommandOncePerInvocation)
{
	pelk::test::TempDir dir;
	std::string file = (dir / "runs").string();
	pelkMailServer server;
	// Appending makes each run leave its own line, so one run too many or too few changes the
	// text. The file is read straight after the second call, so runCommand() has to return only
	// once the command has written.
	server.commandLine = ("echo run >> " + file).c_str();
	server.runCommand();
	server.runCommand();
	std::ifstream runs(file);
	std::string text((std::istreambuf_iterator<char>(runs)), {});
	EXPECT_EQ(text, "run\nrun\n");
}

// The desktop's token reaches the command's environment as it came, quotes
// and all; without one the command sees none.
TEST(MailServerRecord, RunsItsCommandWithTheActivationTokenGiven)
{
	pelk::test::TempDir dir;
	std::string file = (dir / "tokens").string();
	pelkMailServer server;
	// The "-none" form, without a colon, prints "none" only when the variable is unset; a variable
	// set to nothing would print an empty line and fail the test.
	server.commandLine = ("echo \"${XDG_ACTIVATION_TOKEN-none}\" >> " + file).c_str();
	// Pasted into the shell's command line, this quote, "$HOME" and semicolon would be
	// interpreted; they must arrive literally. The call after it also shows that the token does
	// not linger for the next command.
	server.runCommand("a'b $HOME;c");
	server.runCommand();
	std::ifstream tokens(file);
	std::string text((std::istreambuf_iterator<char>(tokens)), {});
	EXPECT_EQ(text, "a'b $HOME;c\nnone\n");
}

}  // namespace
