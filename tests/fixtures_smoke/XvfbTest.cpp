/*
 * Checks that with-xvfb.sh gives its command a display of the requested size and hands back the
 * command's own exit status.
 */
#include <Command.h>

#include <gtest/gtest.h>

using namespace pelk::test;

TEST(XvfbFixture, RunsTheCommandOnAScreenOfTheGivenSize)
{
	std::string info =
		runChecked({fixturePath("with-xvfb.sh"), "--screen", "800x600x24", "xdpyinfo"});
	EXPECT_NE(info.find("dimensions:    800x600 pixels"), std::string::npos) << info;
}

TEST(XvfbFixture, PassesTheCommandsExitStatus)
{
	EXPECT_EQ(
		runCommand({fixturePath("with-xvfb.sh"), "sh", "-c", "test -n \"$DISPLAY\" && exit 5"})
			.status,
		5);
}
