// The main window's dispatch in the running program: every command it
// receives, the editor it opens (one at a time), the checks it pauses and
// starts, the commands and links it runs, and the save when it closes.
#include "DovecotServer.h"
#include "ProgramDriver.h"
#include "ScriptedServer.h"

#include <ColumnListView.h>
#include <StringView.h>

#include <Watchdog.h>

#include <set>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// The two rows differ in host, user, password and interval, so a change made to the wrong row
// shows when they are compared.
const Mailbox kFirst{"first.example.org", "alice", "one", 5, "", ""};
const Mailbox kSecond{"second.example.org", "bob", "two", 7, "", ""};

size_t
occurrences(const std::string& text, const std::string& part)
{
	size_t found = 0;
	// The search goes on one character after the last hit, so overlapping hits count too: "aa" is
	// found twice in "aaa".
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		found++;
	return found;
}

// Runs the whole program inside the test process, with its windows off screen. Two locks matter
// here: the window's lock guards the list, the selection and the window's flags, while a record's
// own locker guards its settings, counts and check thread.
class MainWindowTest : public testing::Test {
protected:
	// Every row is checked once at the start; unless told otherwise, the
	// test begins once those checks have ended.
	void Start(const std::vector<Mailbox>& boxes, bool afterStartChecks = true)
	{
		// Has to come before the program is started, which loads its rows from this file.
		writeSettings(env.settingsFile(), boxes, (int32)boxes.size());
		app = std::make_unique<AppRunner>();
		window = app->mainWindow();
		ASSERT_NE(window, nullptr);
		// Borrowed from the window, and of no use once the window has closed.
		list = window->topView->serverList;
		if (afterStartChecks)
			app->waitForStartChecks();
	}

	void TearDown() override
	{
		// Also reached after a failed assertion, when the program may still be running. Tests that
		// quit the program themselves have joined it already and must not quit it again.
		if (app != nullptr && !app->finished())
			app->quit();
	}

	void Select(int32 index)
	{
		// The window's own thread works on the same list, so the selection is changed under the
		// window's lock. Any negative index clears it.
		BAutolock lock(window);
		if (index < 0)
			list->DeselectAll();
		else
			list->Select(index);
	}

	pelkMailServer* Row(int32 index)
	{
		BAutolock lock(window);
		// The lock ends on return and covers the lookup alone; the caller still has to take the
		// record's locker before it reads fields that a check changes.
		return static_cast<pelkMailServer*>(list->ItemAt(index));
	}

	std::vector<std::string> Hosts()
	{
		std::vector<std::string> hosts;
		for (const Mailbox& box : app->mailboxes())
			hosts.push_back(box.host);
		return hosts;
	}

	bool EditorOpen()
	{
		BAutolock lock(window);
		return window->editorOpen;
	}
	bool Paused()
	{
		BAutolock lock(window);
		return window->topView->paused;
	}
	std::string Status()
	{
		BAutolock lock(window);
		return window->topView->statusView->Text();
	}

	void CheckNow()
	{
		// The message that the first item of the "File" menu sends; index 1 would be "Quit".
		BMessage item('FlMn');
		item.AddInt32("index", 0);
		postAndSync(window, &item);
	}

	// "Check Now" from the keyboard: F10 opens "File", Down highlights its
	// first item, Enter chooses it.
	void CheckNowByKeys()
	{
		// Function keys share the byte 0x10, so the key code is what tells F10 from the others.
		layerOf(window)->Key("\x10", 0, B_F10_KEY);
		// The menu opens in a window of its own, some time after the key. Keys sent before that
		// window exists would not reach it.
		HeadlessWindow* menu = HeadlessBackend::Get()->WaitForWindow(
			[](HeadlessWindow* shown) { return shown->IsPopup() && shown->Title() == "File"; },
			kWait);
		ASSERT_NE(menu, nullptr);
		ASSERT_TRUE(menu->Sync());
		menu->Key("\x1f");
		menu->Key("\n");
		sync(window);
		sync(window);  // the chosen item posts its message: one more pass
	}

	static int32 TicksOf(pelkMailServer* server)
	{
		// A check thread may be changing the counter at this moment, so it is read under the
		// record's locker and returned as a copy.
		BAutolock lock(server->locker);
		return server->tickCounter;
	}

	static std::vector<std::string> SavedHosts(const std::filesystem::path& file)
	{
		BMessage saved;
		// An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
		// function that returns one.
		EXPECT_EQ(readSettings(file, &saved), B_OK);
		std::vector<std::string> hosts;
		const char* host;
		// The hosts are stored as repeated values under one name, so the loop ends at the first
		// index that has none.
		for (int32 i = 0; saved.FindString("hostname", i, &host) == B_OK; i++)
			hosts.push_back(host);
		// The stored length must agree with the number of host names in the same file.
		EXPECT_EQ(saved.FindInt32("pelk:length"), (int32)hosts.size());
		return hosts;
	}

	static std::vector<std::string> LinesOf(const std::filesystem::path& file)
	{
		std::vector<std::string> lines;
		// A file that does not exist yet gives no lines instead of an error, so a test can poll
		// for a log that another process has still to write.
		std::ifstream in(file);
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		return lines;
	}

	// Members are destroyed in reverse order, so the watchdog, declared first, still guards the
	// end of the program and the removal of its environment.
	Watchdog watchdog{90s};
	AppEnvironment env;
	// Declared after the environment so that the program goes before the folders it works in.
	std::unique_ptr<AppRunner> app;
	pelkWindow* window = nullptr;
	ColumnListView* list = nullptr;
};

TEST_F(MainWindowTest, AddOpensOneEditorAtATime)
{
	Start({kFirst});
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	// Taken while the editor still exists. Once the editor closes its pointer dangles, but a
	// messenger can still be asked whether its target is there.
	BMessenger alive(editor);
	EXPECT_TRUE(EditorOpen());
	EXPECT_FALSE(Paused()) << "the checks go on while an Add editor is open";
	// With a row selected, 'EdSv' has something to edit, so that no second window opens can be due
	// only to the editor that is already open.
	Select(0);
	postAndSync(window, 'AdSv');
	postAndSync(window, 'EdSv');
	// The main window and the one editor.
	EXPECT_EQ(be_app->CountWindows(), 2) << "a second editor opened";
	EXPECT_FALSE(Paused());

	layerOf(editor)->CloseBox();
	ASSERT_TRUE(waitUntilClosed(alive));
	// The editor being gone does not mean that the main window has handled its end. The sync lets
	// it work through its queue before the flag is read.
	sync(window);
	EXPECT_FALSE(EditorOpen());
	EXPECT_EQ(Hosts(), std::vector<std::string>{kFirst.host});
}

TEST_F(MainWindowTest, OkInAnAddEditorAppendsTheNewRow)
{
	Start({kFirst});
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	typeInto(editor, editor->serverView->hostControl, "new.example.org");
	clickButton(editor, "Ok");
	ASSERT_TRUE(waitUntilClosed(alive));
	sync(window);
	EXPECT_FALSE(EditorOpen());
	EXPECT_EQ(Hosts(), (std::vector<std::string>{kFirst.host, "new.example.org"}));
	// Row() takes the window's lock again inside this one, which works because a looper's lock
	// nests within the thread that holds it.
	BAutolock lock(window);
	EXPECT_STREQ(Row(1)->GetColumnContentText(0), "new.example.org");
}

enum class Ending { Ok, Cancel, CloseBox };
struct EditCase {
	const char* name;
	Ending ending;
	// The second row's user afterwards: "-x" is typed behind "bob", so "bob-x" means applied and
	// "bob" means dropped.
	std::string wantUser;
};

class EditFromTheMainWindow : public MainWindowTest,
							  public testing::WithParamInterface<EditCase> {};

TEST_P(EditFromTheMainWindow, PausesTheChecksUntilTheEditorEnds)
{
	Start({kFirst, kSecond});
	Select(1);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	EXPECT_TRUE(EditorOpen());
	EXPECT_TRUE(Paused());
	// Shows that the editor was opened on the selected row and not on the first.
	EXPECT_EQ(textOf(editor, editor->serverView->hostControl), kSecond.host);

	typeInto(editor, editor->serverView->userControl, "-x");
	switch (GetParam().ending) {
		case Ending::Ok: clickButton(editor, "Ok"); break;
		case Ending::Cancel: clickButton(editor, "Cancel"); break;
		case Ending::CloseBox: layerOf(editor)->CloseBox(); break;
	}
	ASSERT_TRUE(waitUntilClosed(alive));
	sync(window);
	EXPECT_FALSE(EditorOpen());
	EXPECT_FALSE(Paused());
	std::vector<Mailbox> rows = app->mailboxes();
	ASSERT_EQ(rows.size(), 2u);
	// Compares the whole mailbox: the edit of the second row must leave the first as it was.
	EXPECT_EQ(rows[0], kFirst);
	EXPECT_EQ(rows[1].user, GetParam().wantUser);
	EXPECT_EQ(rows[1].host, kSecond.host);
}

// The name becomes part of the test's name, where gtest allows only letters, digits and
// underscores; hence "CloseBox" in one word.
INSTANTIATE_TEST_SUITE_P(Table, EditFromTheMainWindow,
	testing::Values(EditCase{"Ok", Ending::Ok, "bob-x"}, EditCase{"Cancel", Ending::Cancel, "bob"},
		EditCase{"CloseBox", Ending::CloseBox, "bob"}),
	[](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// True closes the editor by Ctrl+W, false by its "Cancel" button.
class CloseTheEditor : public MainWindowTest, public testing::WithParamInterface<bool> {};

// Ctrl+W in the editor is its "Cancel": the edit is dropped, the checks go
// on and the main window can open an editor again.
TEST_P(CloseTheEditor, ByCtrlWOrCancelDropsTheEdit)
{
	Start({kFirst});
	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	typeInto(editor, editor->serverView->hostControl, ".changed");
	// Without this, the check after closing would also pass if the editor had never paused
	// anything.
	ASSERT_TRUE(Paused());
	if (GetParam())
		layerOf(editor)->Key("w", B_COMMAND_KEY);
	else
		clickButton(editor, "Cancel");
	ASSERT_TRUE(waitUntilClosed(alive));
	sync(window);
	EXPECT_FALSE(EditorOpen());
	EXPECT_FALSE(Paused());
	EXPECT_EQ(Hosts(), std::vector<std::string>{kFirst.host});
	// The record is read directly as well, under its own locker, so an edit written into it would
	// show even if the list still gave the old host.
	pelkMailServer* row = Row(0);
	{
		BAutolock lock(row->locker);
		EXPECT_EQ(std::string(row->hostName.String()), kFirst.host);
	}
	// Ctrl+W belongs to the editor's window alone and must not end the program.
	EXPECT_FALSE(app->finished());
}

INSTANTIATE_TEST_SUITE_P(Table, CloseTheEditor, testing::Values(true, false),
	[](const testing::TestParamInfo<bool>& info) { return info.param ? "CtrlW" : "Cancel"; });

TEST_F(MainWindowTest, EditWithNothingSelectedDoesNothing)
{
	Start({kFirst});
	Select(-1);
	postAndSync(window, 'EdSv');
	// Only the main window is there. The flags are checked too, since a pause without an editor
	// would have nothing to end it.
	EXPECT_EQ(be_app->CountWindows(), 1);
	EXPECT_FALSE(EditorOpen());
	EXPECT_FALSE(Paused());
}

struct RemoveCase {
	const char* name;
	// Row to select before the removal; -1 clears the selection.
	int32 selected;
	std::vector<std::string> wantHosts;
};

class RemoveFromTheList : public MainWindowTest, public testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveFromTheList, TakesTheSelectedRowOnly)
{
	Start({kFirst, kSecond});
	Select(GetParam().selected);
	if (GetParam().selected < 0) {
		postAndSync(window, 'RmSv');
		// The wanted result is that the wait runs out without an alert, so it gets a limit of its
		// own instead of the default.
		EXPECT_EQ(AppRunner::waitForAlert(500000), nullptr) << "Remove asked about no row";
	} else {
		app->removeSelected();
	}
	EXPECT_EQ(Hosts(), GetParam().wantHosts);
}

INSTANTIATE_TEST_SUITE_P(Table, RemoveFromTheList,
	testing::Values(RemoveCase{"NothingSelected", -1, {kFirst.host, kSecond.host}},
		RemoveCase{"TheFirst", 0, {kSecond.host}}, RemoveCase{"TheLast", 1, {kFirst.host}}),
	[](const testing::TestParamInfo<RemoveCase>& info) { return info.param.name; });

// Remove asks which mailbox goes; every answer but "Remove" keeps it (the
// default button is "Cancel": Enter keeps it too) and saves nothing.
TEST_F(MainWindowTest, RemoveAsksAndEveryOtherAnswerKeepsTheRow)
{
	Start({kFirst, kSecond});
	// "Cancel" is the label of a button to click; the other two are sent as keys, Enter and
	// Escape.
	for (const char* answer : {"Cancel", "\n", "\x1b"}) {
		SCOPED_TRACE(answer);
		// Deleted in every round, so that the file's absence at the end proves that this answer
		// saved nothing.
		std::filesystem::remove(env.settingsFile());
		Select(1);
		// Posted without a sync: the alert has to be found and answered first, and the window is
		// synced after that.
		window->PostMessage('RmSv');
		BAlert* alert = AppRunner::waitForAlert();
		ASSERT_NE(alert, nullptr);
		AlertContent content = AppRunner::contentOf(alert);
		EXPECT_EQ(content.text, "Remove the mailbox bob@second.example.org?");
		EXPECT_EQ(content.buttons, (std::vector<std::string>{"Remove", "Cancel"}));
		if (strcmp(answer, "Cancel") == 0) {
			AppRunner::click(alert, answer);
		} else {
			// The layer is fetched before the key is sent. The key closes the alert, whose pointer
			// must not be used afterwards, so the wait goes by the layer.
			HeadlessWindow* layer = static_cast<HeadlessWindow*>(alert->Layer());
			layer->Key(answer);
			ASSERT_TRUE(AppRunner::waitUntilGone(layer));
		}
		sync(window);
		EXPECT_EQ(Hosts(), (std::vector<std::string>{kFirst.host, kSecond.host}));
		EXPECT_FALSE(std::filesystem::exists(env.settingsFile()));
	}
}

// The removed record outlives its check; ASan sees any use after it went.
TEST_F(MainWindowTest, ARowRemovedDuringItsCheckLivesUntilTheCheckEnds)
{
	using S = ScriptedServer;
	// Held by pointer so that the test can destroy the server halfway. The script takes one
	// command and never answers it, which keeps the check waiting for as long as the server lives.
	auto server =
		std::make_unique<S>(std::vector<S::Step>{S::reply("+OK ready"), S::receive(), S::stall()});
	// The start's own check can run into the stall as well, so waiting for the start checks to end
	// could block here.
	Start({{server->address(), "u", "p", 1, "", ""}}, false);
	CheckNow();
	// One received command means that the check is past the greeting and now hangs in the stall,
	// so the removal below falls in the middle of it.
	ASSERT_TRUE(waitFor([&] { return server->received().size() == 1; })) << "no check began";
	Select(0);
	app->removeSelected();
	EXPECT_TRUE(Hosts().empty());

	server.reset();  // the stalled connection ends, and so does the check
	// The status line gets its closing text from the check of a row that is no longer in the list.
	EXPECT_TRUE(waitFor([&] { return Status() == "Waiting..."; })) << Status();
}

// An IMAP mailbox waits in IDLE after its check: an edit ends that
// connection at once, the next check runs on a new one with the new
// settings, and a removal ends that one at once too.
TEST_F(MainWindowTest, EditAndRemoveEndAnIdleConnectionAtOnce)
{
	using S = ScriptedServer;
	// One connection's part: four commands, the first a login and the last answered by the "+"
	// line that lets IDLE begin. Tagged replies repeat the tag of the command just received; the
	// stall then keeps the connection open until the client ends it. A second connection plays the
	// script from the top.
	S server({S::reply("* OK [CAPABILITY IMAP4rev1 IDLE] ready"), S::receive(),
				 S::tagged("OK Logged in"), S::receive(), S::reply("* 1 EXISTS"),
				 S::tagged("OK done"), S::receive(), S::reply("* SEARCH 4"), S::tagged("OK done"),
				 S::receive(), S::send("+ idling\r\n"), S::stall()},
		143);
	Start({{server.address(), "u", "p", 1, "", ""}});
	{
		BAutolock lock(Row(0)->locker);
		// Set only now, after the start's check has run, so that check is not among the two
		// connections counted below.
		Row(0)->protocol = 'IMAP';
		// The script answers the count; who wrote and what about is not asked.
		Row(0)->preview = false;
	}
	// Both conditions are needed: the number of commands tells which connection has come this far,
	// and the record tells that its check has really begun to wait.
	auto idling = [&](size_t commands) {
		return waitFor(
			[&] { return server.received().size() == commands && Row(0)->waitsInIdle(); });
	};
	CheckNow();
	ASSERT_TRUE(idling(4)) << "the check does not wait in IDLE";

	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	typeInto(editor, editor->serverView->userControl, "2");
	clickButton(editor, "Ok");
	ASSERT_TRUE(waitUntilClosed(alive));
	// Only the client can end a connection in its stall step, so a finished one means that the
	// edit closed it.
	EXPECT_TRUE(waitFor([&] { return server.finished() == 1; }))
		<< "the edit left the connection open";

	// Ok checks the edited mailbox at once: a tick of the test's own could
	// come while it waits in IDLE and count again.
	ASSERT_TRUE(idling(8));
	// Commands 0 to 3 came over the first connection, so index 4 is the login on the second. It
	// carries the edited user, "u" with "2" typed behind it, and the tags start again at a1.
	EXPECT_EQ(server.received()[4], "a1 LOGIN \"u2\" \"p\"");
	EXPECT_EQ(server.connections(), 2);

	app->removeSelected();
	EXPECT_TRUE(Hosts().empty());
	EXPECT_TRUE(waitFor([&] { return server.finished() == 2; }))
		<< "the removal left the connection open";
}

TEST_F(MainWindowTest, ARowRemovedWhileItsEditorIsOpenTakesTheEdit)
{
	Start({kFirst});
	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	// The editor still works on the record that leaves the list here, so the record has to outlive
	// its row until the editor is done.
	app->removeSelected();
	EXPECT_TRUE(Hosts().empty());
	typeInto(editor, editor->serverView->userControl, "2");
	clickButton(editor, "Ok");
	ASSERT_TRUE(waitUntilClosed(alive));
	sync(window);
	EXPECT_FALSE(EditorOpen());
	EXPECT_FALSE(Paused());
	// "Ok" must not bring the removed row back.
	EXPECT_TRUE(Hosts().empty());
}

struct StatusCase {
	const char* name;
	// Without the field the line must become empty. It held "Waiting..." from the start checks, so
	// an ignored message would show as a leftover text.
	const char* text;  // NULL: no "pelk:status"
	std::string want;
};

class StatusLine : public MainWindowTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLine, ShowsTheStatusText)
{
	Start({kFirst});
	BMessage status('StMg');
	if (GetParam().text != nullptr)
		status.AddString("pelk:status", GetParam().text);
	postAndSync(window, &status);
	EXPECT_EQ(Status(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, StatusLine,
	testing::Values(StatusCase{"WithText", "Getting Message Count", "Getting Message Count"},
		StatusCase{"WithoutTheField", nullptr, ""}),
	[](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

struct CheckNowCase {
	const char* name;
	int32 interval;
	// Whether one tick is enough to make the check due: true for an interval of 1, false for 5.
	bool wantCheck;
	bool byKeys;  // F10, Down, Enter; else the menu item's message
};

class CheckNowFromTheMenu : public MainWindowTest,
							public testing::WithParamInterface<CheckNowCase> {};

// One extra tick against a real POP3 server, after the check of the start:
// a check only when it is due.
TEST_P(CheckNowFromTheMenu, TicksOnceAndChecksOnlyWhenDue)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	// Added before the program starts, so the start's check finds both messages and counts them as
	// new.
	server.addMessages("test", 2);
	Start({{server.address(), "test", "secret", GetParam().interval, "", ""}});
	pelkMailServer* row = Row(0);
	{
		BAutolock lock(row->locker);
		// The state the expectations below build on: two messages counted and the tick counter
		// back at 0 after the start's check.
		ASSERT_EQ(row->totalCount, 2) << "the start did not check the mailbox";
		ASSERT_EQ(row->tickCounter, 0);
	}
	std::string trace;
	{
		// Begins after the start, so the trace holds nothing of the first check. The text is
		// copied out before the capture ends with this block.
		StdoutCapture capture(env.root() / "trace.txt");
		if (GetParam().byKeys)
			CheckNowByKeys();
		else
			CheckNow();
		// A due check runs in its own thread, so its closing status in the trace marks its end.
		// When none is due there is no such line, and the counter reaching 1 shows that the tick
		// was handled.
		if (GetParam().wantCheck)
			EXPECT_TRUE(waitFor([&] {
				return capture.text().find(server.address() + " Waiting...") != std::string::npos;
			}));
		else
			EXPECT_TRUE(waitFor([&] { return TicksOf(row) == 1; }));
		trace = capture.text();
	}
	EXPECT_EQ(occurrences(trace, "--Pulse\n"), 1u);
	std::string checking = "||| " + server.address() + " Checking Mail";
	EXPECT_EQ(occurrences(trace, checking), GetParam().wantCheck ? 1u : 0u) << trace;
	BAutolock lock(row->locker);
	EXPECT_EQ(row->totalCount, 2);
	// A second check finds the same two messages and nothing new, so the count falls from 2 to 0.
	// Without a check the 2 from the start stays.
	EXPECT_EQ(row->newCount, GetParam().wantCheck ? 0 : 2);
	// A check sets the counter back to 0; with an interval of 5 the tick just leaves it at 1.
	EXPECT_EQ(row->tickCounter, GetParam().wantCheck ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckNowFromTheMenu,
	testing::Values(CheckNowCase{"IntervalOne", 1, true, false},
		CheckNowCase{"IntervalFive", 5, false, false},
		CheckNowCase{"KeysIntervalOne", 1, true, true},
		CheckNowCase{"KeysIntervalFive", 5, false, true}),
	[](const testing::TestParamInfo<CheckNowCase>& info) { return info.param.name; });

TEST_F(MainWindowTest, CheckNowWhileEditingOnlyPulses)
{
	// With an interval of 1 a single tick would start a check, so a quiet trace can come only from
	// the pause.
	Start({{"127.0.0.1", "u", "p", 1, "", ""}});
	pelkMailServer* row = Row(0);
	thread_id before;
	{
		BAutolock lock(row->locker);
		// The thread of the start's check. The record keeps its id, so a new check would show as a
		// different one.
		before = row->checkThread;
	}
	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	std::string trace;
	{
		StdoutCapture capture(env.root() / "trace.txt");
		CheckNow();
		trace = capture.text();
	}
	// Compared whole: while paused, the pulse writes its own line and no row adds anything.
	EXPECT_EQ(trace, "--Pulse\n");
	{
		BAutolock lock(row->locker);
		EXPECT_EQ(row->checkThread, before) << "a check thread started";
	}
	// The pause holds back the counting too, so no tick is saved up for when the editor closes.
	EXPECT_EQ(TicksOf(row), 0);
	clickButton(editor, "Cancel");
	ASSERT_TRUE(waitUntilClosed(alive));
}

TEST_F(MainWindowTest, QuitInTheFileMenuSavesAndEnds)
{
	Start({kFirst, kSecond});
	BMessage other('FlMn');
	// The menu has two items, 0 and 1, so this index belongs to none of them.
	other.AddInt32("index", 2);
	postAndSync(window, &other);
	EXPECT_FALSE(app->finished()) << "an unknown menu index did something";

	// The start wrote this file itself; with it gone, what is read below must come from the save
	// at the end.
	std::filesystem::remove(env.settingsFile());
	BMessage quit('FlMn');
	quit.AddInt32("index", 1);
	// Not synced, because the window closes on this message. Joining the program is what waits for
	// the save.
	window->PostMessage(&quit);
	app->joinAfterQuit();
	EXPECT_EQ(SavedHosts(env.settingsFile()),
		(std::vector<std::string>{kFirst.host, kSecond.host}));
}

TEST_F(MainWindowTest, CtrlQSavesAndEnds)
{
	Start({kFirst, kSecond});
	std::filesystem::remove(env.settingsFile());
	app->mainLayer()->Key("q", B_COMMAND_KEY);
	app->joinAfterQuit();
	EXPECT_EQ(SavedHosts(env.settingsFile()),
		(std::vector<std::string>{kFirst.host, kSecond.host}));
}

// What a second start without files sends: the main window, not the
// editor opened after it, comes to the front.
TEST_F(MainWindowTest, ARelaunchActivatesTheMainWindow)
{
	Start({kFirst});
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	auto active = [](BWindow* which) {
		BAutolock lock(which);
		return which->IsActive();
	};
	DisplayEvent away;
	away.type = DisplayEvent::kDeactivated;  // the user went to another window
	// Both windows lose the focus first, so if the main window is active later, the relaunch
	// message did it.
	for (BWindow* each : {(BWindow*)window, (BWindow*)editor}) {
		layerOf(each)->Inject(away);
		sync(each);
		ASSERT_FALSE(active(each));
	}
	BMessage relaunch(B_SILENT_RELAUNCH);
	relaunch.AddString("startup_id", "launcher-1-host-pelk-0_TIME42");
	be_app->PostMessage(&relaunch);
	// The message goes to the application, and the window is activated from there in its own
	// thread, so the result is polled for.
	EXPECT_TRUE(waitFor([&] { return active(window); }));
	// An activation still in the editor's queue would be handled here, before the test claims that
	// there was none.
	sync(editor);
	EXPECT_FALSE(active(editor));
	EXPECT_FALSE(app->finished());
}

TEST_F(MainWindowTest, TheCloseBoxSavesTheListAsItStood)
{
	Start({kFirst, kSecond});
	Select(0);
	app->removeSelected();
	app->mainLayer()->CloseBox();
	app->joinAfterQuit();
	// The row removed just before must not return with the save at closing.
	EXPECT_EQ(SavedHosts(env.settingsFile()), std::vector<std::string>{kSecond.host});
}

// 'SvSr' is no command of the window: it reaches the application, which saves.
TEST_F(MainWindowTest, CodesTheWindowDoesNotKnowReachTheApplication)
{
	Start({kFirst});
	std::filesystem::remove(env.settingsFile());
	window->PostMessage('SvSr');
	ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
	EXPECT_EQ(SavedHosts(env.settingsFile()), std::vector<std::string>{kFirst.host});
	EXPECT_FALSE(app->finished());
}

// A browser of the test's own, first on the PATH, notes each address.
TEST_F(MainWindowTest, EachLinkStartsTheBrowserOnItsOwnPage)
{
	std::filesystem::path bin = env.root() / "bin";
	std::filesystem::path log = env.root() / "browser.log";
	std::filesystem::create_directories(bin);
	// Writes the number of arguments and then the arguments, one line for each start. The line is
	// appended, so earlier starts stay in the log.
	writeFile(bin / "NetPositive", "#!/bin/sh\necho \"$# $*\" >> '" + log.string() + "'\n");
	std::filesystem::permissions(bin / "NetPositive", std::filesystem::perms::owner_all);
	// Set before the program starts. The new folder comes first, so it wins over a browser of the
	// same name, and the rest of the path stays for the other commands.
	setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);
	Start({});

	const uint32 codes[] = {'QRVw', 'Lumo', 'Bggr', 'BeNw', 'BeWb'};
	std::set<std::string> pages;
	for (size_t i = 0; i < std::size(codes); i++) {
		window->PostMessage(codes[i]);
		// Waits for this link's line before sending the next code; otherwise two browsers could
		// write in either order and the last line might belong to another link.
		ASSERT_TRUE(waitFor([&] { return LinesOf(log).size() == i + 1; })) << "link " << i;
		std::string line = LinesOf(log).back();
		// The line must start with this text: exactly one argument, and that an https address.
		EXPECT_EQ(line.rfind("1 https://", 0), 0u) << line;
		pages.insert(line);
	}
	EXPECT_EQ(pages.size(), std::size(codes)) << "two links open the same page";
}

TEST_F(MainWindowTest, InvokingARowRunsItsCommandOnce)
{
	std::filesystem::path ran = env.root() / "ran.txt";
	// The command appends a line on each run, so the number of lines in the file is the number of
	// runs.
	Start({kFirst, {"second.example.org", "bob", "", 5, "", "echo run >> '" + ran.string() + "'"}});
	BPoint where;
	{
		BAutolock lock(window);
		// The frame is in the list's own coordinates, while clicks are given in the window's.
		BRect row = list->ItemFrame(1);
		where = list->ConvertToWindow(BPoint(row.left + 20, (row.top + row.bottom) / 2));
	}
	HeadlessWindow* layer = app->mainLayer();
	std::string trace;
	{
		StdoutCapture capture(env.root() / "trace.txt");
		layer->MouseDown(where, B_PRIMARY_MOUSE_BUTTON, 1);
		layer->MouseUp(where);
		// The last argument is the click count: the second press arrives as 2, and this double
		// click invokes the row.
		layer->MouseDown(where, B_PRIMARY_MOUSE_BUTTON, 2);
		layer->MouseUp(where);
		sync(window);
		sync(window);  // the list posts its invocation: one more pass
		// The command runs in the window's thread: done once it has handled it.
		BMessage foreign('Cmnd');
		// Names a source that is not the list. The message reaches the handler but must not run
		// the selected row's command.
		foreign.AddPointer("source", window);
		postAndSync(window, &foreign);
		// The same code without any source, which must not run the command either.
		postAndSync(window, 'Cmnd');
		trace = capture.text();
	}
	EXPECT_EQ(LinesOf(ran), std::vector<std::string>{"run"});
	// The handler writes this line for all three messages, the double click's and the two posted
	// here, while the file shows that one of them ran the command.
	EXPECT_EQ(occurrences(trace, "\\ commandFunc() \n"), 3u) << trace;
}

struct OpenEditorQuitCase {
	const char* name;
	// The ways to end the program; three act on the main window, the last on the editor.
	enum { kCloseBox, kQuitItem, kCtrlQInTheMainWindow, kCtrlQInTheEditor } how;
};

class QuitWithAnEditorOpen : public MainWindowTest,
							 public testing::WithParamInterface<OpenEditorQuitCase> {};

// The editor closes without applying what was typed into it; it outlives
// the main window, which may close first.
TEST_P(QuitWithAnEditorOpen, DiscardsTheEditAndSavesTheListBeforeIt)
{
	Start({kFirst});
	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	// Typed but never confirmed, so a save that took it over would hold
	// "first.example.org.changed".
	typeInto(editor, editor->serverView->hostControl, ".changed");
	// Built for all four cases, since a declaration with an initializer cannot be jumped over by a
	// later case label; only kQuitItem sends it.
	BMessage quit('FlMn');
	quit.AddInt32("index", 1);
	switch (GetParam().how) {
		case OpenEditorQuitCase::kCloseBox: app->mainLayer()->CloseBox(); break;
		case OpenEditorQuitCase::kQuitItem: window->PostMessage(&quit); break;
		case OpenEditorQuitCase::kCtrlQInTheMainWindow:
			app->mainLayer()->Key("q", B_COMMAND_KEY);
			break;
		// Unlike Ctrl+W, this ends the whole program and not just the editor's window.
		case OpenEditorQuitCase::kCtrlQInTheEditor: layerOf(editor)->Key("q", B_COMMAND_KEY); break;
	}
	// Returns once the program has ended, so the file read next is the final one.
	app->joinAfterQuit();
	EXPECT_EQ(SavedHosts(env.settingsFile()), std::vector<std::string>{kFirst.host});
}

INSTANTIATE_TEST_SUITE_P(Table, QuitWithAnEditorOpen,
	testing::Values(OpenEditorQuitCase{"CloseBox", OpenEditorQuitCase::kCloseBox},
		OpenEditorQuitCase{"Quit", OpenEditorQuitCase::kQuitItem},
		OpenEditorQuitCase{"CtrlQInTheMainWindow", OpenEditorQuitCase::kCtrlQInTheMainWindow},
		OpenEditorQuitCase{"CtrlQInTheEditor", OpenEditorQuitCase::kCtrlQInTheEditor}),
	[](const testing::TestParamInfo<OpenEditorQuitCase>& info) { return info.param.name; });

}  // namespace
