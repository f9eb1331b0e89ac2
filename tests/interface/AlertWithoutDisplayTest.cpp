// Where no display could be opened, or the headless one was chosen (by a
// user: PELK_DISPLAY=headless), nobody can press an alert's button: Go()
// writes the alert to standard error and answers with its default (last)
// button at once. A program of its own, run both ways: the backend is
// chosen once per process, and the other interface tests answer alerts.
#include <Alert.h>

#include <DisplayBackend.h>

#include <TempDir.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What fn wrote to standard error.
template <class Fn>
std::string
standardErrorOf(Fn fn)
{
	pelk::test::TempDir dir("pelk-alert-stderr");
	std::string path = (dir / "stderr").string();
	int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	int saved = dup(2);
	dup2(file, 2);
	close(file);
	fn();
	dup2(saved, 2);
	close(saved);
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST(AlertWithoutDisplay, IsWrittenToStandardErrorAndAnswersItsDefaultButton)
{
	pelk::test::Watchdog watchdog(30s);
	unsetenv("DISPLAY");
	ASSERT_FALSE(DisplayBackend::Default()->Attended());
	const struct {
		const char* title;
		const char* text;
		const char* buttons[3];
		int32 answer;
		const char* written;
	} cases[] = {
		{"", "File Error", {"ok"}, 0,
			"Alert (no display to show it on):\nFile Error\nButtons: \"ok\"; answered \"ok\"\n"},
		{"Certificate", "The certificate is not trusted.\nTrust it?", {"Trust", "Cancel"}, 1,
			"Alert \"Certificate\" (no display to show it on):\nThe certificate is not trusted.\n"
			"Trust it?\nButtons: \"Trust\", \"Cancel\"; answered \"Cancel\"\n"},
		{"", "Three ways", {"One", "Two", "Three"}, 2,
			"Alert (no display to show it on):\nThree ways\nButtons: \"One\", \"Two\", \"Three\"; "
			"answered \"Three\"\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		int32 answer = -1;
		std::string written = standardErrorOf([&] {
			answer = (new BAlert(c.title, c.text, c.buttons[0], c.buttons[1], c.buttons[2]))->Go();
		});
		EXPECT_EQ(answer, c.answer);
		EXPECT_EQ(written, c.written);
	}
}

}  // namespace
