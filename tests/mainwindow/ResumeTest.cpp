// The running program after a resume: its IMAP mailbox waits in IDLE on a
// real Dovecot when the machine sleeps. The sleep leaves the connection
// dead on the server's side (the process that served it killed, or frozen:
// gone without a word to the client), mail comes meanwhile, and logind's
// PrepareForSleep(false) comes from the stand-in on the private system bus.
// The interval is an hour, so only the start's check and the resume count:
// the row must show the new mail soon after the resume, and a new
// connection wait in IDLE.
#include "DovecotServer.h"
#include "Login1StandIn.h"
#include "ProgramDriver.h"

#include <Autolock.h>
#include <ColumnListView.h>

#include <Watchdog.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// What the sleep does to the process serving the connection.
enum class Sleep { KillsTheServer, FreezesTheServer };

// The IMAP process serving DOVECOT's one connection, once it runs; -1 when
// none runs within the wait.
pid_t
ImapProcess(const DovecotServer& dovecot)
{
	pid_t found = -1;
	waitFor([&] {
		for (pid_t pid : DovecotServer::processesIn(dovecot.dir())) {
			std::string name;
			std::ifstream(std::filesystem::path("/proc") / std::to_string(pid) / "comm") >> name;
			if (name == "imap")
				found = pid;
		}
		return found > 0;
	});
	return found;
}

// How often Dovecot has logged the user in over IMAP.
size_t
ImapLogins(const DovecotServer& dovecot)
{
	std::string log = dovecot.log();
	const std::string login = "imap-login: Info: Login: user=<test>,";
	size_t count = 0;
	for (size_t at = log.find(login); at != std::string::npos; at = log.find(login, at + 1))
		count++;
	return count;
}

// A frozen process is killed at the end, before its server stops: nothing
// else would end it.
struct Frozen {
	pid_t pid = -1;
	~Frozen()
	{
		if (pid > 0)
			kill(pid, SIGKILL);
	}
};

class ResumeTest : public testing::TestWithParam<Sleep> {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT_IMAP();
		setenv("XDG_CACHE_HOME", (env.root() / "cache").c_str(), 1);
		dovecot.start();
		dovecot.addMessages("test", 2);
		BMessage settings = settingsMessage({{dovecot.address(), "test", "secret", 60, "", ""}}, 1);
		settings.AddInt32("protocol", 'IMAP');
		writeFile(env.settingsFile(), flattened(settings));
		app = std::make_unique<AppRunner>();
		window = app->mainWindow();
		ASSERT_NE(window, nullptr);
		BAutolock lock(window);
		row = static_cast<pelkMailServer*>(window->topView->serverList->ItemAt(0));
	}

	void TearDown() override
	{
		if (app != nullptr && !app->finished())
			app->quit();
	}

	std::vector<std::string> Cells()
	{
		BAutolock lock(window);
		std::vector<std::string> cells;
		for (int column = 0; column < 3; column++)
			cells.push_back(row->GetColumnContentText(column));
		return cells;
	}

	// The row shows 1 new of 3, its last check did not fail, and it waits
	// in IDLE.
	bool ShowsTheNewMailInIdle()
	{
		std::string result = row->lastResult().String();
		return Cells() == std::vector<std::string>{dovecot.address(), "1", "3"}
		&& !row->lastCheckFailed() && result.rfind("Checked ", 0) == 0
			&& result.find(": 1 new of 3") != std::string::npos && row->waitsInIdle();
	}

	Watchdog watchdog{90s};
	AppEnvironment env;
	DovecotServer dovecot;
	Frozen frozen;
	Login1StandIn logind;
	std::unique_ptr<AppRunner> app;
	pelkWindow* window = nullptr;
	pelkMailServer* row = nullptr;
};

TEST_P(ResumeTest, ChecksAtOnceAndWaitsInIdleOnANewConnection)
{
	ASSERT_TRUE(waitFor([&] {
		return row->waitsInIdle() && !row->lastResult().IsEmpty() && ImapLogins(dovecot) == 1;
	})) << "the start's check does not wait in IDLE; Dovecot's log:\n"
		<< dovecot.log();
	EXPECT_EQ(Cells(), (std::vector<std::string>{dovecot.address(), "2", "2"}));
	pid_t served = ImapProcess(dovecot);
	ASSERT_GT(served, 0) << "no IMAP process serves the connection";

	logind.prepareForSleep(true);
	if (GetParam() == Sleep::KillsTheServer) {
		ASSERT_EQ(kill(served, SIGKILL), 0);
		// The connection is given up until the next due tick, an hour away
		// (unless the program replaced it, having waited in IDLE long
		// enough: then only the resume's new connection counts below).
		ASSERT_TRUE(waitFor([&] { return !row->checking() || ImapLogins(dovecot) > 1; }));
	} else {
		ASSERT_EQ(kill(served, SIGSTOP), 0);
		frozen.pid = served;
	}
	dovecot.addMessages("test", 1);
	size_t loginsBefore = ImapLogins(dovecot);

	auto resumed = std::chrono::steady_clock::now();
	logind.prepareForSleep(false);
	bool current = waitFor(
		[&] { return ShowsTheNewMailInIdle() && ImapLogins(dovecot) > loginsBefore; }, 30000000);
	std::chrono::duration<double> took = std::chrono::steady_clock::now() - resumed;
	std::fprintf(stderr, "current %.2f s after the resume\n", took.count());
	EXPECT_TRUE(current) << "not current 30 s after the resume; Dovecot's log:\n" << dovecot.log();
	EXPECT_EQ(Cells(), (std::vector<std::string>{dovecot.address(), "1", "3"}));
	EXPECT_FALSE(row->lastCheckFailed()) << row->lastResult().String();
	EXPECT_TRUE(row->waitsInIdle());
	EXPECT_GT(ImapLogins(dovecot), loginsBefore) << "no login after the resume";
}

INSTANTIATE_TEST_SUITE_P(Table, ResumeTest,
	testing::Values(Sleep::KillsTheServer, Sleep::FreezesTheServer),
	[](const testing::TestParamInfo<Sleep>& info) {
		return info.param == Sleep::KillsTheServer ? "Killed" : "Frozen";
	});

}  // namespace
