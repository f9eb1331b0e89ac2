// Runs inside tests/fixtures/with-keyring.sh.
#include <Command.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pelk::test;

TEST(KeyringSession, StoresAndLooksUpASecret)
{
	const char* mode = std::getenv("PELK_KEYRING_MODE");
	ASSERT_NE(mode, nullptr) << "not started by with-keyring.sh";
	ASSERT_STREQ(mode, "unlocked");

	// secret-tool reads the secret from standard input, so it is passed as the command's input and
	// not among the arguments.
	runChecked(
		{"secret-tool", "store", "--label=Pelk test", "host", "pop.example.org", "user", "bob"},
		"pa55 word");
	EXPECT_EQ(runChecked({"secret-tool", "lookup", "host", "pop.example.org", "user", "bob"}),
		"pa55 word");
	// The same host with another user must find nothing, so the lookup matches on both attributes.
	EXPECT_NE(
		runCommand({"secret-tool", "lookup", "host", "pop.example.org", "user", "eve"}).status, 0);
}
