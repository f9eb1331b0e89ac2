// A user's token command: a token printed, nothing printed, an exit
// status of 1, a signal, a hang (killed with what it started), no input,
// and the output kept out of the error text.
#include <TokenCommand.h>

#include <OS.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

struct Case {
	const char* command;
	status_t status;
	const char* token;
	const char* error;
};

const Case kCases[] = {
	{"echo tok-123", B_OK, "tok-123", ""},
	{"printf 'tok-1\\r\\nsecond line\\n'", B_OK, "tok-1", ""},
	{"printf tok-no-newline", B_OK, "tok-no-newline", ""},
	{"true", B_ERROR, "", "exit status 0, no token printed"},
	{"echo; echo tok-late", B_ERROR, "", "exit status 0, no token printed"},
	{"echo secret-output; exit 1", B_ERROR, "", "exit status 1"},
	{"exit 3", B_ERROR, "", "exit status 3"},
	{"kill -TERM $$", B_ERROR, "", "exit status 143"},
	{"no-such-token-helper-here", B_ERROR, "", "exit status 127"},
	// No input: a helper that asks would wait for ever on a terminal.
	{"read answer && echo \"got $answer\" || echo no-input", B_OK, "no-input", ""},
};

}  // namespace

TEST(TokenCommandTest, FirstLineIsTheToken)
{
	Watchdog watchdog{60s};
	for (const Case& c : kCases) {
		BTokenCommand command(c.command);
		BString token("left over");
		EXPECT_EQ(command.Run(&token), c.status) << c.command;
		EXPECT_STREQ(token.String(), c.token) << c.command;
		EXPECT_STREQ(command.ErrorText(), c.error) << c.command;
	}
}

TEST(TokenCommandTest, HangingCommandIsKilledWithWhatItStarted)
{
	Watchdog watchdog{60s};
	std::string pidFile = testing::TempDir() + "/token-helper.pid";
	BTokenCommand command(("sleep 60 & echo $! >" + pidFile + "; wait").c_str());
	BString token;
	bigtime_t start = system_time();
	EXPECT_EQ(command.Run(&token, 1000000), B_TIMED_OUT);
	EXPECT_LT(system_time() - start, 5000000);
	EXPECT_STREQ(command.ErrorText(), "no answer within 1 s");
	pid_t sleeper = 0;
	std::ifstream(pidFile) >> sleeper;
	ASSERT_GT(sleeper, 0);
	// Gone, or a zombie of init's for a moment.
	std::this_thread::sleep_for(200ms);
	std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
	std::string pid, name, state;
	stat >> pid >> name >> state;
	EXPECT_TRUE(!stat || state == "Z") << state;
}
