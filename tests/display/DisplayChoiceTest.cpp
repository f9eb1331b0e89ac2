// PELK_DISPLAY picks the backend; a value it does not know ends the
// program with the values it takes. Each case runs in a process of its
// own: the backend is chosen once per process.
#include <DisplayBackend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Choice {
	const char* value;  // nullptr: unset
	int exitCode;
	const char* message;  // a regular expression over standard error
};

const Choice kChoices[] = {
	{nullptr, 0, "Pelk display: headless \\(no display\\)"},
	{"", 0, "Pelk display: headless \\(no display\\)"},
	{"x11", 0, "Pelk display: headless \\(no display\\)"},
	{"headless", 0, "Pelk display: headless \\(PELK_DISPLAY=headless\\)"},
	{"X11", 2, "unknown PELK_DISPLAY value \"X11\" \\(it takes \"x11\" or \"headless\"\\)"},
	{"headles", 2, "unknown PELK_DISPLAY value \"headles\" \\(it takes \"x11\" or \"headless\"\\)"},
	{"wayland", 2, "unknown PELK_DISPLAY value \"wayland\" \\(it takes \"x11\" or \"headless\"\\)"},
};

void
ChooseWith(const char* value)
{
	unsetenv("DISPLAY");
	if (value == nullptr)
		unsetenv("PELK_DISPLAY");
	else
		setenv("PELK_DISPLAY", value, 1);
	if (DisplayBackend::Default() == nullptr)
		_Exit(1);
	_Exit(0);
}

}  // namespace

TEST(DisplayChoiceTest, ValuesOfPelkDisplay)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (const Choice& choice : kChoices) {
		SCOPED_TRACE(choice.value != nullptr ? std::string("\"") + choice.value + "\"" : "unset");
		EXPECT_EXIT(ChooseWith(choice.value), testing::ExitedWithCode(choice.exitCode),
			choice.message);
	}
}
