// The desktop scale's rule: which of GDK_SCALE, GDK_DPI_SCALE and Xft.dpi
// decides, how dots per inch become a scale, and which values are ignored.
#include <DisplayScale.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScaleCase {
	const char* gdkScale;     // nullptr: unset
	const char* gdkDpiScale;  // nullptr: unset
	const char* xftDpi;       // nullptr: the server has none
	double scale;
	double text;
	const char* complaint;  // a part of the one line on standard error, or nullptr
};

// clang-format off
const ScaleCase kCases[] = {
	// nothing set
	{nullptr, nullptr, nullptr, 1, 1, nullptr},
	{"", "", nullptr, 1, 1, nullptr},
	// Xft.dpi only: dpi / 96 to the nearest 0.25, at least 1
	{nullptr, nullptr, "96", 1, 1, nullptr},
	{nullptr, nullptr, "120", 1.25, 1, nullptr},
	{nullptr, nullptr, "144", 1.5, 1, nullptr},
	{nullptr, nullptr, "192", 2, 1, nullptr},
	{nullptr, nullptr, "288", 3, 1, nullptr},
	{nullptr, nullptr, "110", 1.25, 1, nullptr},   // 1.146
	{nullptr, nullptr, "107", 1, 1, nullptr},      // 1.115
	{nullptr, nullptr, "168.5", 1.75, 1, nullptr},
	{nullptr, nullptr, "72", 1, 1, nullptr},
	{nullptr, nullptr, "192\n", 2, 1, nullptr},
	// GDK_SCALE, a whole number, wins whatever Xft.dpi says
	{"2", nullptr, nullptr, 2, 1, nullptr},
	{"1", nullptr, "192", 1, 1, nullptr},
	{"3", nullptr, "96", 3, 1, nullptr},
	{"2", nullptr, "144", 2, 1, nullptr},
	// GDK_DPI_SCALE multiplies the text only
	{nullptr, "1.5", nullptr, 1, 1.5, nullptr},
	{"2", "0.5", nullptr, 2, 0.5, nullptr},
	{nullptr, "1.25", "144", 1.5, 1.25, nullptr},
	// values that cannot be read are ignored, each with its line
	{"1.5", nullptr, "192", 2, 1, "GDK_SCALE \"1.5\" is not a whole number"},
	{"0", nullptr, nullptr, 1, 1, "GDK_SCALE \"0\" is not a whole number"},
	{"-2", nullptr, "144", 1.5, 1, "GDK_SCALE \"-2\""},
	{"two", nullptr, nullptr, 1, 1, "GDK_SCALE \"two\""},
	{"2x", nullptr, nullptr, 1, 1, "GDK_SCALE \"2x\""},
	{"1000", nullptr, nullptr, 1, 1, "GDK_SCALE \"1000\""},
	{nullptr, "0", nullptr, 1, 1, "GDK_DPI_SCALE \"0\" is not a number above 0"},
	{nullptr, "-1", "192", 2, 1, "GDK_DPI_SCALE \"-1\""},
	{nullptr, "big", nullptr, 1, 1, "GDK_DPI_SCALE \"big\""},
	{nullptr, "nan", nullptr, 1, 1, "GDK_DPI_SCALE \"nan\""},
	{nullptr, nullptr, "high", 1, 1, "Xft.dpi \"high\" is not a number of dots per inch"},
	{nullptr, nullptr, "0", 1, 1, "Xft.dpi \"0\""},
	{nullptr, nullptr, "-192", 1, 1, "Xft.dpi \"-192\""},
	{nullptr, nullptr, "inf", 1, 1, "Xft.dpi \"inf\""},
};
// clang-format on

std::string
Show(const char* value)
{
	return value == nullptr ? "unset" : std::string("\"") + value + "\"";
}

TEST(DisplayScaleTest, TheRuleOfTheTable)
{
	for (const ScaleCase& c : kCases) {
		SCOPED_TRACE("GDK_SCALE " + Show(c.gdkScale) + ", GDK_DPI_SCALE " + Show(c.gdkDpiScale)
			+ ", Xft.dpi " + Show(c.xftDpi));
		std::vector<std::string> complaints;
		DisplayScale chosen = ChooseDisplayScale(c.gdkScale, c.gdkDpiScale, c.xftDpi, &complaints);
		EXPECT_EQ(chosen.scale, c.scale);
		EXPECT_EQ(chosen.text, c.text);
		if (c.complaint == nullptr) {
			EXPECT_TRUE(complaints.empty()) << complaints.front();
		} else {
			ASSERT_EQ(complaints.size(), 1u);
			EXPECT_NE(complaints[0].find(c.complaint), std::string::npos) << complaints[0];
			EXPECT_NE(complaints[0].find("ignored"), std::string::npos) << complaints[0];
		}
	}
}

// The environment's values pass through the same rule; the complaints go
// to standard error.
TEST(DisplayScaleTest, TheEnvironmentIsReadAndBadValuesAreReported)
{
	setenv("GDK_SCALE", "2", 1);
	setenv("GDK_DPI_SCALE", "1.5", 1);
	DisplayScale chosen = EnvironmentDisplayScale("96");
	EXPECT_EQ(chosen, (DisplayScale{2, 1.5}));
	setenv("GDK_SCALE", "huge", 1);
	unsetenv("GDK_DPI_SCALE");
	testing::internal::CaptureStderr();
	chosen = EnvironmentDisplayScale("144");
	std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(chosen, (DisplayScale{1.5, 1}));
	EXPECT_EQ(said,
		"Pelk display: GDK_SCALE \"huge\" is not a whole number from 1 to 16; it is ignored\n");
	unsetenv("GDK_SCALE");
}

}  // namespace
