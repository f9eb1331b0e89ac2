/*
 * Checks how BPath joins, tidies, splits, copies and compares paths. Most of it works on the text
 * alone, with paths that need not exist; the last test uses a real link to show when links are
 * resolved. A table covers the tidying, and the other tests cover refused arguments and unset
 * paths.
 */
#include <Path.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

namespace {

struct PathCase {
	const char* path;
	const char* leaf;
	const char* expected;  // NULL: relative to the current folder
	const char* expectedLeaf;
};

class PathNormalise : public testing::TestWithParam<PathCase> {};

TEST_P(PathNormalise, GivesAnAbsoluteCleanPath)
{
	const PathCase& c = GetParam();
	BPath path(c.path, c.leaf);
	ASSERT_EQ(path.InitCheck(), B_OK);
	std::string expected = c.expected;
	// An expected path without a leading slash is taken from the current folder: in "/work",
	// "relative/name" becomes "/work/relative/name".
	if (expected[0] != '/') {
		char cwd[PATH_MAX];
		ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
		expected = std::string(cwd) + "/" + expected;
	}
	EXPECT_STREQ(path.Path(), expected.c_str());
	EXPECT_STREQ(path.Leaf(), c.expectedLeaf);
}

// A ".." at the root stays at the root, whose leaf is the empty string. A leaf may hold ".."
// itself: "/home/user/" with "sub/../x" gives "/home/user/x".
INSTANTIATE_TEST_SUITE_P(Table, PathNormalise,
	testing::Values(PathCase{"/a/b/c", NULL, "/a/b/c", "c"},
		PathCase{"/a/./b//c/", NULL, "/a/b/c", "c"}, PathCase{"/a/b/../c", NULL, "/a/c", "c"},
		PathCase{"/../..", NULL, "/", ""}, PathCase{"/", NULL, "/", ""},
		PathCase{"/home/user", "Pelk.conf", "/home/user/Pelk.conf", "Pelk.conf"},
		PathCase{"/home/user/", "sub/../x", "/home/user/x", "x"},
		PathCase{"relative/name", NULL, "relative/name", "name"}));

TEST(Path, RefusesBadArguments)
{
	EXPECT_EQ(BPath((const char*)NULL).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath("/a", "/absolute-leaf").InitCheck(), B_BAD_VALUE);
	BPath unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.Path(), nullptr);
	EXPECT_EQ(unset.Leaf(), nullptr);
	EXPECT_EQ(unset.Append("x"), B_NO_INIT);
}

TEST(Path, AppendsAndFindsItsParent)
{
	BPath path("/home/user");
	EXPECT_EQ(path.Append("config/settings"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/config/settings");
	EXPECT_EQ(path.Append("/etc"), B_BAD_VALUE);
	// A refused Append leaves the path as it was.
	EXPECT_STREQ(path.Path(), "/home/user/config/settings");

	BPath parent;
	EXPECT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/home/user/config");
	EXPECT_EQ(BPath("/top").GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	EXPECT_EQ(BPath("/").GetParent(&parent), B_ENTRY_NOT_FOUND);
	// The result may go into the path being asked, so GetParent must not lose its own text before
	// it has the parent.
	EXPECT_EQ(path.GetParent(&path), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/config");
}

TEST(Path, CopiesAndCompares)
{
	BPath a("/x/y");
	BPath b(a);
	EXPECT_TRUE(a == b);
	EXPECT_TRUE(a == "/x/y");
	b = "/x/z";
	EXPECT_FALSE(a == b);
	EXPECT_STREQ(a.Path(), "/x/y");
	EXPECT_TRUE(BPath() == BPath());
}

TEST(Path, NormalizeResolvesLinks)
{
	char cwd[PATH_MAX];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	// /proc/self/cwd is a link to the current folder.
	BPath resolved("/proc/self/cwd", NULL, true);
	EXPECT_STREQ(resolved.Path(), cwd);
	// Without the third argument the link stays in the path, even though it exists.
	BPath plain("/proc/self/cwd");
	EXPECT_STREQ(plain.Path(), "/proc/self/cwd");
}

}  // namespace
