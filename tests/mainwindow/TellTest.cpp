// What the running program tells the user about its checks: every row is
// redrawn as soon as its check ends, a failed mailbox is marked on its row
// (pixels of the off-screen window, and one screenshot from a real X
// server), the status line shows the selected row's last result, a
// mailbox's cached identifiers go with its last row, and new mail is shown
// by the desktop's notification service (a real dunst; PELK_NOTIFY_MODE
// says whether one runs). Screenshots go to ${PELK_BINARY_DIR}/test-output.
#include "AlsaSink.h"
#include "DovecotServer.h"
#include "Dunst.h"
#include "LoopbackAddress.h"
#include "PassControl.h"
#include "ProgramDriver.h"
#include "ScriptedServer.h"

#include <CLVColumn.h>
#include <LayerConnection.h>
#include <ColumnListView.h>
#include <OS.h>
#include <StringView.h>
#include <headless/HeadlessWindow.h>
#include <identifierCache.h>

#include <Desktop.h>
#include <Watchdog.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace pelk::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The test's display, before AppEnvironment hides it from the program.
const std::string kDisplay = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";

const char* kUnknownHost = "pelk-no-such-host.invalid";

std::string
NotifyMode()
{
	const char* mode = std::getenv("PELK_NOTIFY_MODE");
	return mode != nullptr ? mode : "";
}

fs::path
OutputFolder()
{
	const char* binary = std::getenv("PELK_BINARY_DIR");
	fs::path folder = fs::path(binary ? binary : ".") / "test-output";
	fs::create_directories(folder);
	return folder;
}

bool
Reddish(rgb_color c)
{
	return c.red - c.green > 60 && c.red - c.blue > 60;
}

// WCAG's relative luminance and contrast ratio.
double
Luminance(rgb_color c)
{
	auto channel = [](uint8 value) {
		double v = value / 255.0;
		return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
	};
	return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

double
Contrast(rgb_color a, rgb_color b)
{
	double la = Luminance(a), lb = Luminance(b);
	return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class TellTest : public testing::Test {
protected:
	void SetUp() override { setenv("XDG_CACHE_HOME", (env.root() / "cache").c_str(), 1); }

	// Every row is checked once at the start: that is each test's first
	// check, which ends before the test goes on unless it is to be held.
	void Start(const std::vector<Mailbox>& boxes, bool waitForStartChecks = true)
	{
		writeSettings(env.settingsFile(), boxes, (int32)boxes.size());
		app = std::make_unique<AppRunner>();
		window = app->mainWindow();
		ASSERT_NE(window, nullptr);
		list = window->topView->serverList;
		layer = layerOf(window);
		if (waitForStartChecks)
			app->waitForStartChecks();
	}

	void TearDown() override
	{
		if (app != nullptr && !app->finished())
			app->quit();
	}

	pelkMailServer* Row(int32 index)
	{
		BAutolock lock(window);
		return static_cast<pelkMailServer*>(list->ItemAt(index));
	}

	void Select(int32 index)
	{
		BAutolock lock(window);
		if (index < 0)
			list->DeselectAll();
		else
			list->Select(index);
	}

	std::string Status()
	{
		BAutolock lock(window);
		return window->topView->statusView->Text();
	}

	// One tick of the row, given as the pulse gives it but without the
	// pulse's redraw of the list, and a wait until its check has ended and
	// the window has handled what the check posted.
	void Check(int32 index)
	{
		pelkMailServer* server = Row(index);
		{
			BAutolock lock(window);
			server->Go();
		}
		server->locker.Lock();
		thread_id thread = server->checkThread;
		server->locker.Unlock();
		status_t result;
		wait_for_thread(thread, &result);
		sync(window);
	}

	// A cell of a row, in the window's coordinates.
	BRect Cell(int32 row, int32 column)
	{
		BAutolock lock(window);
		BRect frame = list->ItemFrame(row);
		CLVColumn* strip = list->ColumnAt(column);
		BRect cell(strip->Left(), frame.top, strip->Left() + strip->Width() - 1, frame.bottom);
		BPoint topLeft = list->ConvertToWindow(cell.LeftTop());
		return BRect(topLeft.x, topLeft.y, topLeft.x + cell.Width(), topLeft.y + cell.Height());
	}

	rgb_color Pixel(float x, float y)
	{
		BAutolock lock(window);
		return layer->PixelAt((int)x, (int)y);
	}

	std::vector<rgb_color> Pixels(BRect area)
	{
		BAutolock lock(window);
		std::vector<rgb_color> pixels;
		for (int y = (int)area.top; y <= (int)area.bottom; y++) {
			for (int x = (int)area.left; x <= (int)area.right; x++)
				pixels.push_back(layer->PixelAt(x, y));
		}
		return pixels;
	}

	int ReddishPixels(BRect area)
	{
		int count = 0;
		for (rgb_color c : Pixels(area))
			count += Reddish(c) ? 1 : 0;
		return count;
	}

	bool SamePixels(BRect a, BRect b)
	{
		std::vector<rgb_color> pa = Pixels(a), pb = Pixels(b);
		for (size_t i = 0; i < pa.size() && i < pb.size(); i++) {
			if (pa[i].red != pb[i].red || pa[i].green != pb[i].green || pa[i].blue != pb[i].blue)
				return false;
		}
		return pa.size() == pb.size();
	}

	std::vector<std::string> Cells(int32 row)
	{
		BAutolock lock(window);
		pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(row));
		std::vector<std::string> cells;
		for (int column = 0; column < 3; column++)
			cells.push_back(server->GetColumnContentText(column));
		return cells;
	}

	// The row drawn as a failed one: the counts' cells in the error colour,
	// the warning triangle with its "!" before the host name, and text
	// readable on the list's background and on the selection colour.
	void ExpectMarked(int32 row)
	{
		BRect server = Cell(row, 0);
		float size = std::min(11.0f, server.Height() - 3);
		float left = server.left + 4;
		float top = std::floor(server.top + (server.Height() - size) / 2);
		float middle = left + std::floor(size / 2);
		rgb_color mark = Pixel(middle - 2, top + size - 1);
		rgb_color background = Pixel(server.right - 1, server.top + 1);
		EXPECT_TRUE(Reddish(mark)) << "no warning triangle";
		EXPECT_FALSE(Reddish(Pixel(middle, top + 5))) << "no exclamation mark in the triangle";
		EXPECT_GT(ReddishPixels(BRect(left + size + 2, server.top, server.right, server.bottom)),
			20)
			<< "the host name is not in the error colour";
		EXPECT_GT(ReddishPixels(Cell(row, 1)), 3);
		EXPECT_GT(ReddishPixels(Cell(row, 2)), 3);
		EXPECT_GE(Contrast(mark, background), 4.5);

		bool selected;
		{
			BAutolock lock(window);
			selected = list->IsItemSelected(row);
		}
		Select(selected ? -1 : row);
		sync(window);
		rgb_color other = Pixel(server.right - 1, server.top + 1);
		EXPECT_FALSE(other.red == background.red && other.green == background.green);
		EXPECT_TRUE(Reddish(Pixel(middle - 2, top + size - 1)));
		EXPECT_GE(Contrast(mark, other), 4.5);
		Select(selected ? row : -1);
		sync(window);
	}

	// Whether text is before, a time "HH:MM", then after.
	static bool WithTime(const std::string& text, const std::string& before,
		const std::string& after)
	{
		if (text.size() != before.size() + 5 + after.size()
			|| text.compare(0, before.size(), before) != 0
			|| text.compare(before.size() + 5, std::string::npos, after) != 0)
			return false;
		std::string time = text.substr(before.size(), 5);
		return isdigit((unsigned char)time[0]) && isdigit((unsigned char)time[1]) && time[2] == ':'
			&& isdigit((unsigned char)time[3]) && isdigit((unsigned char)time[4]);
	}

	Watchdog watchdog{90s};
	AppEnvironment env;
	std::unique_ptr<AppRunner> app;
	pelkWindow* window = nullptr;
	ColumnListView* list = nullptr;
	HeadlessWindow* layer = nullptr;
};

TEST_F(TellTest, ACheckOfTheThirdRowRedrawsItWithoutAPulse)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	Start({{server.address(), "test", "secret", 60, "", ""},
		{server.address(), "test", "secret", 60, "", ""},
		{server.address(), "test", "secret", 1, "", ""}});
	sync(window);
	ASSERT_TRUE(SamePixels(Cell(2, 1), Cell(0, 1))) << "both rows should show 0 new at first";

	server.addMessages("test", 3);
	StdoutCapture trace(env.root() / "trace.txt");
	Check(2);
	EXPECT_EQ(Cells(2), (std::vector<std::string>{server.address(), "3", "3"}));
	EXPECT_TRUE(waitFor([&] { return !SamePixels(Cell(2, 1), Cell(0, 1)); }))
		<< "the third row still shows its old count";
	EXPECT_EQ(trace.count("--Pulse"), 0u);
}

enum class Failure { WrongPassword, Refused, Unresolvable, Silent };

struct FailureCase {
	const char* name;
	Failure failure;
	std::string status;  // the error the check posts
};

class FailedRow : public TellTest, public testing::WithParamInterface<FailureCase> {};

// A good check, then one that fails: the row keeps its counts and is
// marked; the next good check clears the mark.
TEST_P(FailedRow, IsMarkedKeepsItsCountsAndIsClearedByAGoodCheck)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	Start({{server.address(), "test", "secret", 1, "", ""}});
	pelkMailServer* row = Row(0);
	ASSERT_FALSE(row->lastCheckFailed());
	ASSERT_EQ(ReddishPixels(Cell(0, 0)), 0);

	LoopbackAddress refusing;
	// A server that takes the connection and never says a word; the check
	// gives up on it after its reply limit, here shortened.
	std::unique_ptr<ScriptedServer> silent;
	const LayerConnection::Limits limits = LayerConnection::DefaultLimits();
	if (GetParam().failure == Failure::Silent) {
		silent = std::make_unique<ScriptedServer>(
			std::vector<ScriptedServer::Step>{ScriptedServer::stall()});
		LayerConnection::Limits shorter = limits;
		shorter.reply = 1000000;
		LayerConnection::SetDefaultLimits(shorter);
	}
	{
		BAutolock lock(row->locker);
		switch (GetParam().failure) {
			case Failure::WrongPassword: row->password = "wrong"; break;
			case Failure::Refused: row->hostName = refusing.str().c_str(); break;
			case Failure::Unresolvable: row->hostName = kUnknownHost; break;
			case Failure::Silent: row->hostName = silent->address().c_str(); break;
		}
	}
	Check(0);
	EXPECT_TRUE(row->lastCheckFailed());
	EXPECT_EQ(Cells(0), (std::vector<std::string>{server.address(), "2", "2"}));
	EXPECT_TRUE(WithTime(row->lastResult().String(), "", " " + GetParam().status))
		<< row->lastResult().String();
	EXPECT_TRUE(waitFor([&] { return ReddishPixels(Cell(0, 0)) > 0; }));
	ExpectMarked(0);
	{
		BAutolock lock(window);
		ASSERT_EQ(
			layer->SaveImage(
				(OutputFolder() / (std::string("failed-row-") + GetParam().name + ".png")).c_str()),
			B_OK);
	}

	LayerConnection::SetDefaultLimits(limits);
	{
		BAutolock lock(row->locker);
		row->password = "secret";
		row->hostName = server.address().c_str();
	}
	server.addMessages("test", 1);
	Check(0);
	EXPECT_FALSE(row->lastCheckFailed());
	EXPECT_EQ(Cells(0), (std::vector<std::string>{server.address(), "1", "3"}));
	EXPECT_TRUE(waitFor([&] { return ReddishPixels(Cell(0, 0)) == 0; }));
	EXPECT_EQ(ReddishPixels(Cell(0, 1)) + ReddishPixels(Cell(0, 2)), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FailedRow,
	testing::Values(FailureCase{"WrongPassword", Failure::WrongPassword,
						"**ERROR -ERR [AUTH] Authentication failed.**"},
		FailureCase{"Refused", Failure::Refused, "**ERROR Connection refused**"},
		FailureCase{"Unresolvable", Failure::Unresolvable, "**ERROR RESOLVING HOST**"},
		FailureCase{"Silent", Failure::Silent, "**ERROR TIMED OUT**"}),
	[](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The tooltip window of the layer that shows the text, or NULL when none
// shows within the limit.
HeadlessWindow*
ToolTipShowing(const std::string& text, bigtime_t limit)
{
	return HeadlessBackend::Get()->WaitForWindow(
		[&](HeadlessWindow* shown) { return !shown->IsPopup() && shown->Title() == text; }, limit);
}

// The cut texts show in full: after the pointer rests on the status line
// or on a failed row for half a second, a tooltip window with the whole
// text comes; it goes when the pointer leaves.
TEST_F(TellTest, TheStatusLineAndAFailedRowShowTheirWholeTextInATooltip)
{
	Start({{kUnknownHost, "test", "x", 1, "", ""}});
	Select(0);
	sync(window);
	std::string result = Row(0)->lastResult().String();
	ASSERT_NE(result.find("**ERROR RESOLVING HOST**"), std::string::npos) << result;
	HeadlessWindow* layer = layerOf(window);

	struct Place {
		const char* name;
		BPoint where;
	};
	for (const Place& place :
		{Place{"status line", BPoint(60, 370)}, Place{"row", BPoint(60, 50)}}) {
		SCOPED_TRACE(place.name);
		layer->MouseMove(place.where);
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(ToolTipShowing(result, 0), nullptr) << "shown before the pointer rested";
		bigtime_t rested = system_time();
		HeadlessWindow* tip = ToolTipShowing(result, kWait);
		ASSERT_NE(tip, nullptr) << "no tooltip";
		EXPECT_GE(system_time() - rested, 400000);
		EXPECT_FALSE(tip->IsPopup()) << "a tooltip takes no input";
		layer->MouseMove(BPoint(100, 330));  // the buttons: no tooltip
		ASSERT_TRUE(layer->Sync());
		EXPECT_TRUE(waitFor([&] { return ToolTipShowing(result, 0) == nullptr; }))
			<< "the tooltip stays after the pointer left";
	}
}

// The same marked row in a real window on the test's X server.
TEST_F(TellTest, AFailedRowOnARealXServer)
{
	if (NotifyMode() != "dunst")
		GTEST_SKIP() << "runs under Xvfb only";
	setenv("DISPLAY", kDisplay.c_str(), 1);
	setenv("PELK_DISPLAY", "x11", 1);
	writeSettings(env.settingsFile(), {{kUnknownHost, "test", "x", 1, "", ""}}, 1);
	// AppRunner finds its window on the headless display; here the
	// application is handed over once made.
	std::atomic<pelkApp*> made{nullptr};
	std::thread program([&] {
		pelkApp running;
		made = &running;
		running.Run();
	});
	struct Ending {
		std::thread& program;
		std::atomic<pelkApp*>& made;
		~Ending()
		{
			if (made != nullptr)
				made.load()->PostMessage(B_QUIT_REQUESTED);
			program.join();
		}
	} ending{program, made};
	ASSERT_TRUE(waitFor([&] { return made != nullptr; }));
	std::string id = Desktop::findWindow("Pelk");
	window = made.load()->mainWindow;
	ASSERT_NE(window, nullptr);
	list = window->topView->serverList;
	pelkMailServer* row = Row(0);
	// The start checks the row.
	ASSERT_TRUE(waitFor([&] { return row->lastCheckFailed(); }));

	BRect server = Cell(0, 0);
	float size = std::min(11.0f, server.Height() - 3);
	float top = std::floor(server.top + (server.Height() - size) / 2);
	std::string shot = (OutputFolder() / "failed-row-x11.png").string();
	EXPECT_TRUE(waitFor([&] {
		Desktop::screenshot(id, shot);
		Desktop::Color mark = Desktop::pixel(shot, (int)server.left + 4 + 3, (int)(top + size - 1));
		return Desktop::near(mark, {139, 0, 0}, 12);
	})) << "no warning mark on the screen; see "
		<< shot;
}

TEST_F(TellTest, TheStatusLineShowsTheSelectedRowsLastResult)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	Start({{server.address(), "test", "secret", 1, "", ""}, {kUnknownHost, "test", "x", 1, "", ""},
		{"never.example.org", "test", "x", 60, "", ""}});
	EXPECT_EQ(Status(), "Waiting...");

	Select(0);
	sync(window);
	EXPECT_TRUE(WithTime(Status(), "Checked ", ": 2 new of 2 — sender@example.org: Test message 2"))
		<< Status();
	Select(1);
	sync(window);
	EXPECT_TRUE(WithTime(Status(), "", " **ERROR RESOLVING HOST**")) << Status();
	// A row of a long interval was checked at the start too.
	Select(2);
	sync(window);
	EXPECT_TRUE(WithTime(Status(), "", " **ERROR RESOLVING HOST**")) << Status();

	// While a row is selected, the end of any check shows that row's result;
	// the other statuses as they come.
	Select(1);
	Check(0);
	EXPECT_TRUE(WithTime(Status(), "", " **ERROR RESOLVING HOST**")) << Status();
	BMessage status('StMg');
	status.AddString("pelk:status", "Getting Message Count");
	postAndSync(window, &status);
	EXPECT_EQ(Status(), "Getting Message Count");

	Select(-1);
	sync(window);
	EXPECT_EQ(Status(), "Waiting...");
}

// A mailbox's cache file goes with the last row of its key, not before.
TEST_F(TellTest, RemovingTheLastRowOfAMailboxRemovesItsCachedIdentifiers)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	Start({{server.address(), "test", "secret", 1, "", ""},
		{server.address(), "test", "secret", 1, "", ""}});
	fs::path file = env.root() / "cache" / "pelk" / Row(0)->cacheName().String();
	ASSERT_TRUE(fs::exists(file));

	Select(0);
	app->removeSelected();
	EXPECT_TRUE(fs::exists(file)) << "another row still has this mailbox";
	Select(0);
	app->removeSelected();
	EXPECT_FALSE(fs::exists(file));
}

// Another server in the editor: the row starts afresh, and the old
// mailbox's cache goes with it.
TEST_F(TellTest, AnEditToAnotherServerStartsTheRowAfresh)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	Start({{server.address(), "test", "secret", 1, "", ""}});
	pelkMailServer* row = Row(0);
	fs::path file = env.root() / "cache" / "pelk" / row->cacheName().String();
	ASSERT_TRUE(fs::exists(file));

	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	typeInto(editor, editor->serverView->hostControl, ".other");
	clickButton(editor, "Ok");
	EXPECT_TRUE(waitFor([&] {
		BAutolock lock(window);
		return !window->editorOpen;
	}));
	sync(window);
	EXPECT_EQ(Cells(0), (std::vector<std::string>{server.address() + ".other", "0", "0"}));
	EXPECT_FALSE(fs::exists(file));
	// The edited mailbox is checked at once, not at the next pulse.
	EXPECT_TRUE(waitFor([&] {
		return Status().find("**ERROR RESOLVING HOST**") != std::string::npos;
	})) << Status();
}

// A mailbox added in the editor is checked as soon as "Ok" is pressed, not
// at the next pulse a minute later.
TEST_F(TellTest, AnAddedMailboxIsCheckedAtOnce)
{
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	Start({});
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	typeInto(editor, editor->serverView->hostControl, server.address().c_str());
	typeInto(editor, editor->serverView->userControl, "test");
	typeInto(editor, editor->serverView->passControl, "secret");
	{
		BAutolock lock(editor);
		editor->serverView->setSecurity("none");
	}
	clickButton(editor, "Ok");
	EXPECT_TRUE(waitFor([&] {
		BAutolock lock(window);
		return list->CountItems() == 1
			&& std::string(static_cast<pelkMailServer*>(list->ItemAt(0))->GetColumnContentText(2))
			== "2";
	})) << "the added mailbox was not checked at once";
}

// New mail is shown once per mailbox, replaced by the next, names who wrote
// it and what about, and its "Open" runs the row's command line.
TEST_F(TellTest, NewMailIsNotifiedReplacedAndOpenRunsTheCommand)
{
	if (NotifyMode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	fs::path opened = env.root() / "opened";
	Start({{server.address(), "test", "secret", 1, "", "touch " + opened.string()}});
	ASSERT_TRUE(waitFor([] { return Dunst::displayed() == 1; }));
	server.addMessages("test", 1);
	Check(0);
	// The check hands its notification over and goes on: wait for dunst.
	snooze(300000);
	EXPECT_EQ(Dunst::displayed(), 1);
	setenv("DISPLAY", kDisplay.c_str(), 1);
	Desktop::screenshot("root", (OutputFolder() / "notification.png").string());
	unsetenv("DISPLAY");

	Dunst::invokeAction();
	EXPECT_TRUE(waitFor([&] { return fs::exists(opened); })) << "\"Open\" did not run the command";
	ASSERT_TRUE(Dunst::serviceRunning()) << "dunst ended during the test";
	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0].appName, "Pelk");
	EXPECT_EQ(shown[0].summary, "1 new message");
	// The body names the new message (the fixture's sender and subject).
	EXPECT_EQ(shown[0].body, "sender@example.org — Test message 3");
	// Not installed (the test's data folders have no icon theme): the
	// notification carries the icon file of the build.
	EXPECT_EQ(shown[0].iconPath,
		std::string(std::getenv("PELK_BINARY_DIR")) + "/resources/icons/pelk-48.png");

	// The end of an edit refreshes the row (and sounds the alert again,
	// as always) but tells the desktop nothing new.
	pelkMailServer* row = Row(0);
	row->Retain();  // the editor's use, which the window gives back
	BMessage edited('EdtD');
	edited.AddPointer("server", row);
	postAndSync(window, &edited);
	snooze(300000);
	EXPECT_EQ(Dunst::displayed(), 0);
}

// "Keep mail new until seen": the count and its notification stay over
// checks, also while the row stays selected, until the user looks at the
// mailbox: the selection moves onto the row, the row is invoked, or "Open"
// is chosen in the notification. Then the cell shows 0 and the notification
// is gone.
TEST_F(TellTest, KeptNewMailStaysUntilTheUserLooks)
{
	if (NotifyMode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	fs::path opened = env.root() / "opened";
	Start({{server.address(), "test", "secret", 1, "", "echo >> " + opened.string()}});
	Dunst::closeAndRead();
	{
		BAutolock lock(Row(0)->locker);
		Row(0)->keepNew = true;
	}
	auto newCell = [&] { return Cells(0)[1]; };
	auto arrives = [&] {
		server.addMessages("test", 1);
		Check(0);
		EXPECT_EQ(newCell(), "1");
		EXPECT_TRUE(waitFor([] { return Dunst::displayed() == 1; }));
	};
	auto runs = [&] {
		std::ifstream file(opened);
		return (int)std::count(std::istreambuf_iterator<char>(file), {}, '\n');
	};

	arrives();
	Check(0);
	EXPECT_EQ(newCell(), "1") << "a check forgot what was not seen";
	Select(0);
	sync(window);
	EXPECT_EQ(newCell(), "0");
	EXPECT_TRUE(waitFor([] { return Dunst::displayed() == 0; })) << "the notification stayed";
	EXPECT_EQ(Dunst::closeAndRead().at(0).summary, "1 new message");

	// The row stays selected while mail arrives: not looked at.
	arrives();
	BMessage invoked('Cmnd');
	invoked.AddPointer("source", list);
	postAndSync(window, &invoked);
	EXPECT_EQ(newCell(), "0");
	EXPECT_TRUE(waitFor([] { return Dunst::displayed() == 0; }));
	EXPECT_EQ(runs(), 1);

	arrives();
	Dunst::invokeAction();
	EXPECT_TRUE(waitFor([&] { return runs() == 2; })) << "\"Open\" did not run the command";
	EXPECT_TRUE(waitFor([&] { return newCell() == "0"; }));
	EXPECT_EQ(Dunst::displayed(), 0);
}

TEST_F(TellTest, WithoutANotificationServiceTheCheckRunsThrough)
{
	if (NotifyMode() != "no-daemon")
		GTEST_SKIP() << "runs without a notification service only";
	PELK_REQUIRE_DOVECOT();
	DovecotServer server;
	server.start();
	server.addMessages("test", 2);
	Start({{server.address(), "test", "secret", 1, "", "true"}});
	EXPECT_EQ(Status(), "Waiting...");
	EXPECT_EQ(Cells(0), (std::vector<std::string>{server.address(), "2", "2"}));
	server.addMessages("test", 1);
	Check(0);
	EXPECT_EQ(Cells(0), (std::vector<std::string>{server.address(), "1", "3"}));
	EXPECT_FALSE(Dunst::serviceRunning());
}

// A POP3 server whose listing holds the identifiers given; with hold, the
// listing waits for the test's release().
std::vector<ScriptedServer::Step>
Pop3Script(const std::vector<std::string>& ids, bool hold)
{
	using S = ScriptedServer;
	std::string listing = "+OK\r\n";
	for (size_t i = 0; i < ids.size(); i++)
		listing += std::to_string(i + 1) + " " + ids[i] + "\r\n";
	std::vector<S::Step> script = {S::reply("+OK ready"), S::receive(), S::reply("+OK"),
		S::receive(), S::reply("+OK"), S::receive(),
		S::reply("+OK " + std::to_string(ids.size()) + " 100"), S::receive()};
	if (hold)
		script.push_back(S::hold());
	script.push_back(S::send(listing + ".\r\n"));
	script.push_back(S::receive());
	return script;
}

// A check under way of a row that is edited or removed before its
// listing comes: what that check found is nobody's.
class ChangedDuringACheck : public TellTest {
protected:
	void SetUp() override
	{
		if (NotifyMode() != "dunst")
			GTEST_SKIP() << "runs with dunst only";
		TellTest::SetUp();
		sound = sink.makeSound("new-mail.wav", 22050, 1, 0.1);
	}

	// Starts a check of row 0 and waits until its server holds the listing.
	// The start's check of the first row, once SERVER holds it.
	thread_id CheckUntilHeld(ScriptedServer& server)
	{
		EXPECT_TRUE(waitFor([&] { return server.holding(); }));
		pelkMailServer* row = Row(0);
		BAutolock lock(row->locker);
		return row->checkThread;
	}

	static void WaitFor(thread_id thread)
	{
		status_t result;
		wait_for_thread(thread, &result);
	}

	fs::path CacheFile(const BString& name)
	{
		return env.root() / "cache" / "pelk" / name.String();
	}

	AlsaSink sink;
	std::string sound;
};

// The old server's result is dropped (no sound, no notification, nothing
// in the new key's cache) and the new mailbox is checked at once.
TEST_F(ChangedDuringACheck, AnEditDropsTheResultAndChecksTheNewMailbox)
{
	ScriptedServer old(Pop3Script({"a", "b", "c"}, true));
	ScriptedServer fresh(Pop3Script({"n"}, false));
	Start({{old.address(), "test", "secret", 1, sound, ""}}, false);
	BString oldKey = Row(0)->cacheName();
	thread_id thread = CheckUntilHeld(old);

	Select(0);
	pelkServerWindow* editor = openEditor(window, 'EdSv', "Edit Server");
	ASSERT_NE(editor, nullptr);
	{
		BAutolock lock(editor);
		editor->serverView->hostControl->SetText(fresh.address().c_str());
	}
	clickButton(editor, "Ok");
	EXPECT_TRUE(waitFor([&] {
		BAutolock lock(window);
		return !window->editorOpen;
	}));
	old.release();
	WaitFor(thread);
	sync(window);

	EXPECT_EQ(fresh.connections(), 1) << "the new mailbox is checked once, after Ok";
	EXPECT_EQ(Cells(0), (std::vector<std::string>{fresh.address(), "1", "1"}));
	EXPECT_TRUE(waitFor([&] { return sink.captures().size() == 1; }));
	snooze(300000);
	EXPECT_EQ(sink.captures().size(), 1u);
	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0].summary, "1 new message");
	EXPECT_EQ(shown[0].body, fresh.address() + ": 1 in all");
	identifierList cached;
	identifierCache::read(Row(0)->cacheName(), &cached);
	ASSERT_EQ(cached.count(), 1);
	int32 length;
	EXPECT_EQ(std::string(cached.itemAt(0, &length), 1), "n");
	EXPECT_FALSE(fs::exists(CacheFile(oldKey)));
}

TEST_F(ChangedDuringACheck, ARemovedRowPlaysShowsAndKeepsNothing)
{
	ScriptedServer server(Pop3Script({"a", "b"}, true));
	Start({{server.address(), "test", "secret", 1, sound, ""}}, false);
	BString key = Row(0)->cacheName();
	thread_id thread = CheckUntilHeld(server);

	Select(0);
	app->removeSelected();
	server.release();
	WaitFor(thread);
	snooze(300000);

	EXPECT_TRUE(sink.captures().empty());
	EXPECT_EQ(Dunst::displayed(), 0);
	EXPECT_FALSE(fs::exists(CacheFile(key)));
}

}  // namespace
