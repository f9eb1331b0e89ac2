/*
 * Pins the exact texts strstatus gives for B_ codes, a plain errno value and an unknown number.
 */
#include <SupportDefs.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(Errors, StatusCodesHaveTexts)
{
	EXPECT_STREQ(strstatus(B_OK), "No error");
	EXPECT_STREQ(strstatus(B_ERROR), "General error");
	EXPECT_STREQ(strstatus(B_ENTRY_NOT_FOUND), "No such file or directory");
	EXPECT_STREQ(strstatus(B_TIMED_OUT), "Operation timed out");
	EXPECT_STREQ(strstatus(ENOENT), "No such file or directory");
	EXPECT_STREQ(strstatus(-12345), "Unknown error");
	EXPECT_LT(B_NO_MEMORY, 0);
	// Wrapping one side in std::string makes this compare the texts, not the two pointers.
	EXPECT_NE(std::string(strstatus(B_BAD_VALUE)), strstatus(B_BAD_DATA));
}

}  // namespace
