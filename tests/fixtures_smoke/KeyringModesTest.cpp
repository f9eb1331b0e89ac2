// Each mode of tests/fixtures/with-keyring.sh gives the store state it names.
#include <Command.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// One row of the test table: the script's option (empty for none), the mode name the script must
// export, and whether a secret can be stored and found again.
struct KeyringMode {
	const char* option;
	const char* name;
	bool stores;
};

// Stores a secret, then prints the mode and what a lookup finds.
const char* kProbe = "printf %s s3cret | secret-tool store --label=probe host h user u 2>/dev/null"
					 " && echo stored; echo \"$PELK_KEYRING_MODE\"; secret-tool lookup host h user "
					 "u 2>/dev/null; true";

class KeyringModesTest : public testing::TestWithParam<KeyringMode> {};

}  // namespace

TEST_P(KeyringModesTest, GivesTheNamedState)
{
	const KeyringMode& mode = GetParam();
	std::vector<std::string> args{fixturePath("with-keyring.sh")};
	// Without an option nothing is added; an empty string would still reach the script as an
	// argument of its own.
	if (*mode.option)
		args.push_back(mode.option);
	args.insert(args.end(), {"sh", "-c", kProbe});

	// For "unlocked" this is "stored", "unlocked" and "s3cret" on three lines, the last without a
	// newline; for "locked" it is the mode name's line alone. The probe ends with true, so
	// runChecked accepts it even when the lookup fails.
	std::string expected = std::string(mode.stores ? "stored\n" : "") + mode.name + "\n"
		+ (mode.stores ? "s3cret" : "");
	EXPECT_EQ(runChecked(args), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeyringModesTest,
	testing::Values(KeyringMode{"", "unlocked", true}, KeyringMode{"--no-bus", "no-bus", false},
		KeyringMode{"--no-daemon", "no-daemon", false},
		KeyringMode{"--no-collection", "no-collection", false},
		KeyringMode{"--locked", "locked", false}),
	[](const testing::TestParamInfo<KeyringMode>& info) {
		std::string name = info.param.name;
		// gtest allows no dashes in test names, so "no-bus" becomes "nobus".
		std::erase(name, '-');
		return name;
	});

TEST(KeyringFixture, PassesTheCommandsExitStatus)
{
	EXPECT_EQ(runCommand({fixturePath("with-keyring.sh"), "sh", "-c", "exit 7"}).status, 7);
	EXPECT_EQ(runCommand({fixturePath("with-keyring.sh"), "--locked", "false"}).status, 1);
}

TEST(KeyringFixture, EndsADaemonThatTheTestFroze)
{
	Watchdog watchdog(30s);
	// A stopped process does not act on SIGTERM until it is continued, so the script needs more
	// than a polite request to end the daemon. If it hung there, the watchdog would end the test
	// after 30 seconds.
	EXPECT_EQ(runCommand({fixturePath("with-keyring.sh"), "sh", "-c",
							 "kill -STOP $PELK_KEYRING_DAEMON_PID"})
				  .status,
		0);
}
