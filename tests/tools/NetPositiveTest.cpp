// NetPositive hands an address to xdg-open. A stand-in xdg-open on the
// PATH writes down the arguments it got (the real one would start a
// browser).
#include "Command.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Each test gets a fresh fixture, so the script and its record never carry over between tests.
// SetUp plants the script in fBin, Run starts the program with a chosen folder as its whole PATH,
// and Opened reads back what the script recorded.
class NetPositive : public testing::Test {
protected:
	void SetUp() override
	{
		std::ofstream script(fBin / "xdg-open");
		// Uses $0 to put the record beside the script, one argument per line, so an address split
		// in two would show up as two lines.
		script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
		// Closing flushes the text to disk before anything executes the script.
		script.close();
		chmod((fBin / "xdg-open").c_str(), 0755);
	}

	// Runs NetPositive with PATH set to the given folder; standard error is
	// part of the output.
	pelk::test::CommandResult Run(const std::vector<std::string>& arguments,
		const std::string& path)
	{
		// The shell is named by absolute path because the new PATH holds only the test folder.
		// NETPOSITIVE_PATH becomes $0 and the appended arguments become "$@", so spaces and
		// newlines reach the program unchanged.
		std::vector<std::string> command = {"env", "PATH=" + path, "/bin/sh", "-c",
			"exec \"$0\" \"$@\" 2>&1", NETPOSITIVE_PATH};
		command.insert(command.end(), arguments.begin(), arguments.end());
		return pelk::test::runCommand(command);
	}

	std::string Opened()
	{
		// If the script never ran, the file is missing and the result is an empty string.
		std::ifstream file(fBin / "xdg-open.args");
		return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

	pelk::test::TempDir fBin{"pelk-netpositive"};
	pelk::test::TempDir fEmpty{"pelk-netpositive-empty"};
};

TEST_F(NetPositive, OpensWebAddressesWithXdgOpen)
{
	for (const char* url :
		{"http://www.example.org/a?b=c&d=e", "https://example.org/", "HTTPS://EXAMPLE.ORG",
			"ftp://ftp.example.org/pub", "file:///tmp/x.html", "mailto:someone@example.org"}) {
		SCOPED_TRACE(url);
		// Without this, the previous address's record would remain if xdg-open were not called.
		std::filesystem::remove(fBin / "xdg-open.args");
		pelk::test::CommandResult result = Run({url}, fBin.str());
		EXPECT_EQ(result.status, 0) << result.output;
		EXPECT_EQ(Opened(), std::string(url) + "\n");
	}
}

TEST_F(NetPositive, RefusesWhatIsNoAddress)
{
	const struct {
		std::vector<std::string> arguments;
		const char* says;
	} cases[] = {
		{{"javascript:alert(1)"}, "not a web address: javascript:alert(1)"},
		{{"--help"}, "not a web address: --help"},
		{{"http://example.org/a b"}, "not a web address"},
		{{"http://example.org/\n"}, "not a web address"},
		{{}, "usage: NetPositive URL"},
		{{"http://a.org", "http://b.org"}, "usage: NetPositive URL"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.says);
		pelk::test::CommandResult result = Run(c.arguments, fBin.str());
		EXPECT_NE(result.status, 0);
		EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
		EXPECT_EQ(Opened(), "");
	}
}

TEST_F(NetPositive, SaysWhenXdgOpenIsMissing)
{
	// fEmpty holds no script, so the lookup fails even on a machine with xdg-open installed.
	pelk::test::CommandResult result = Run({"http://example.org"}, fEmpty.str());
	EXPECT_EQ(result.status, 1);
	EXPECT_NE(result.output.find("cannot open http://example.org: xdg-open is not installed"),
		std::string::npos)
		<< result.output;
}

}  // namespace
