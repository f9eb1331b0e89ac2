// Pelk's options, through the program and its start script: --help and
// --version answer and exit 0, any other argument that begins with "-"
// gives the usage on standard error and exit 2, all of it before the
// application starts (no socket is made, a running Pelk is not asked), and
// other arguments are still files, handed to a running Pelk by a second
// start. Pelk runs headless here.
#include "InstalledPelk.h"

#include <Watchdog.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelk::test;

namespace {

class Options : public testing::Test {
protected:
	void SetUp() override
	{
		fs::create_directories(fHome / "runtime");
		fs::permissions(fHome / "runtime", fs::perms::owner_all);
		fEnvironment = environmentWith({"PELK_DISPLAY=headless", "HOME=" + fHome.str(),
			"XDG_RUNTIME_DIR=" + (fHome / "runtime").string(),
			"XDG_CONFIG_HOME=" + (fHome / "config").string(),
			"XDG_CACHE_HOME=" + (fHome / "cache").string()});
	}

	Outputs pelk(const std::string& command, std::vector<std::string> arguments)
	{
		arguments.insert(arguments.begin(), command);
		return runWithOutputs(arguments, fEnvironment, 20s);
	}

	// The socket through which a second start reaches the running Pelk.
	fs::path socket() const { return fHome / "runtime/pelk/application_x-vnd.qrv-pelk"; }

	// Starts Pelk with ARGUMENTS and waits for it to listen.
	pid_t startPelk(std::vector<std::string> arguments = {})
	{
		arguments.insert(arguments.begin(), PELK_PROGRAM);
		pid_t pid = spawnWith(arguments, fEnvironment);
		for (int i = 0; i < 1000 && !fs::exists(socket()); i++)
			std::this_thread::sleep_for(10ms);
		EXPECT_TRUE(fs::exists(socket())) << "Pelk did not start";
		return pid;
	}

	void expectQuits(pid_t pid)
	{
		Outputs sent =
			runWithOutputs({PELK_SEND, kPelkSignature, "B_QUIT_REQUESTED"}, fEnvironment);
		EXPECT_EQ(sent.status, 0) << sent.err;
		EXPECT_EQ(waitForExit(pid, 30s), 0);
	}

	TempDir fHome{"pelk-options"};
	std::vector<std::string> fEnvironment;
};

const char* const kCommands[] = {PELK_PROGRAM, PELK_SCRIPT};

TEST_F(Options, HelpAndVersionAnswerWithoutStarting)
{
	Watchdog watchdog(60s);
	for (const char* command : kCommands) {
		SCOPED_TRACE(command);
		Outputs help = pelk(command, {"--help"});
		EXPECT_EQ(help.status, 0);
		EXPECT_EQ(help.out.substr(0, help.out.find('\n')), "Usage: pelk [FILE...]");
		EXPECT_NE(help.out.find("--help"), std::string::npos);
		EXPECT_NE(help.out.find("--version"), std::string::npos);
		EXPECT_EQ(help.err, "");

		// The version is the program's own, the one the build and the
		// package carry.
		Outputs version = pelk(command, {"--version"});
		EXPECT_EQ(version.status, 0);
		EXPECT_EQ(version.out, "Pelk " PELK_VERSION "\n");
		EXPECT_EQ(version.err, "");

		// An option after a file is answered as well.
		EXPECT_EQ(pelk(command, {"sound.wav", "--version"}).out, version.out);
	}
	EXPECT_FALSE(fs::exists(fHome / "runtime/pelk")) << "the application was started";
}

TEST_F(Options, UnknownOptionsGiveTheUsageOnStandardErrorAndStatus2)
{
	Watchdog watchdog(60s);
	std::string usage = pelk(PELK_PROGRAM, {"--help"}).out;
	const std::vector<std::vector<std::string>> cases = {{"-x"}, {"--verbose"}, {"-"}, {"--"},
		{"-h"}, {"--help=all"}, {"sound.wav", "--Version"}};
	for (const char* command : kCommands) {
		for (const std::vector<std::string>& arguments : cases) {
			const std::string& option = arguments.back();
			SCOPED_TRACE(std::string(command) + " " + option);
			Outputs refused = pelk(command, arguments);
			EXPECT_EQ(refused.status, 2);
			EXPECT_EQ(refused.out, "");
			EXPECT_EQ(refused.err, "pelk: unknown option " + option + "\n" + usage);
		}
	}
	EXPECT_FALSE(fs::exists(fHome / "runtime/pelk")) << "the application was started";
}

// Options are answered by the start itself, never handed to the running
// Pelk; files are handed over, and the running Pelk goes on.
TEST_F(Options, SecondStartAnswersOptionsAndHandsOverFiles)
{
	Watchdog watchdog(90s);
	pid_t running = startPelk();
	EXPECT_EQ(pelk(PELK_PROGRAM, {"--version"}).out, "Pelk " PELK_VERSION "\n");
	EXPECT_EQ(pelk(PELK_PROGRAM, {"-x"}).status, 2);
	Outputs handed = pelk(PELK_SCRIPT, {(fHome / "sound.wav").string()});
	EXPECT_EQ(handed.status, 0) << handed.err;
	EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the running Pelk ended";
	expectQuits(running);
}

TEST_F(Options, FileArgumentsStartPelk)
{
	Watchdog watchdog(60s);
	pid_t running = startPelk({"sound.wav", (fHome / "other.wav").string()});
	expectQuits(running);
}

}  // namespace
