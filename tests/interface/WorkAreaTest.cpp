// Windows come up inside the work area of a real X server
// (tests/fixtures/with-xvfb.sh, 1024 x 768) when the desktop's panels make
// it smaller than the screen: _NET_WORKAREA set on the root as a window
// manager sets it (none runs), and under openbox with a panel that keeps
// the screen's bottom free (a dock window's strut), the window manager's
// frame included. The ctest entry ..._at_2 runs them at GDK_SCALE=2.
#include <DisplayBackend.h>
#include <Window.h>

#include <Command.h>
#include <Desktop.h>
#include <WaitUntil.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <sstream>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

std::string
WindowId(const std::string& title)
{
	std::string id;
	EXPECT_TRUE(waitUntil([&] {
		id = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).output;
		return !id.empty();
	})) << "no window "
		<< title;
	return id.substr(0, id.find('\n'));
}

int
Field(const std::string& info, const std::string& name)
{
	size_t at = info.find(name);
	return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size()));
}

// The window's inside on the screen, in device pixels, as the X server has it.
struct Inside {
	int left, top, right, bottom;
};

Inside
InsideOf(const std::string& window)
{
	std::string info = runChecked({"xwininfo", "-id", window});
	int left = Field(info, "Absolute upper-left X:"), top = Field(info, "Absolute upper-left Y:");
	return {left, top, left + Field(info, "Width:") - 1, top + Field(info, "Height:") - 1};
}

double
Scale()
{
	return DisplayBackend::Default()->Scale().scale;
}

void
SetRootCardinals(const char* name, const std::vector<long>& values)
{
	std::ostringstream list;
	for (size_t i = 0; i < values.size(); i++)
		list << (i > 0 ? "," : "") << values[i];
	runChecked({"xprop", "-root", "-f", name, "32c", "-set", name, list.str()});
}

// What the window manager sets: x, y, width and height for each desktop, in
// device pixels, and the current desktop (-1: not said).
struct WorkAreaCase {
	const char* name;
	std::vector<long> areas;
	long desktop;
	BRect frame;  // units
	// Where the window's inside comes up, in device pixels, at scale 1 and 2.
	BPoint shownAt1, shownAt2;
};

const WorkAreaCase kWorkAreaCases[] = {
	{"inside", {0, 0, 1024, 600}, 0, BRect(100, 100, 199, 199), {100, 100}, {200, 200}},
	{"over a bottom panel", {0, 0, 1024, 600}, 0, BRect(100, 510, 199, 609), {100, 500},
		{200, 400}},
	{"an odd bottom edge", {0, 0, 1024, 601}, -1, BRect(100, 510, 199, 609), {100, 501},
		{200, 400}},
	{"behind top and left panels", {51, 30, 973, 738}, 0, BRect(0, 0, 99, 99), {51, 30}, {52, 30}},
	{"over a right panel", {0, 0, 900, 768}, 0, BRect(850, 10, 949, 109), {800, 10}, {700, 20}},
	{"the current desktop's area", {0, 0, 1024, 768, 0, 0, 1024, 500}, 1, BRect(100, 450, 199, 549),
		{100, 400}, {200, 300}},
	{"taller than the area", {0, 100, 1024, 568}, 0, BRect(10, 300, 109, 1299), {10, 100},
		{20, 100}},
	{"an area off the screen: the screen", {2000, 2000, 100, 100}, 0, BRect(100, 700, 199, 799),
		{100, 668}, {200, 568}},
};

class WorkArea : public testing::TestWithParam<WorkAreaCase> {
protected:
	// What the window manager that ran before left on the root.
	void SetUp() override { RemoveRootProperties(); }
	void TearDown() override { RemoveRootProperties(); }

	static void RemoveRootProperties()
	{
		runCommand({"xprop", "-root", "-remove", "_NET_WORKAREA"});
		runCommand({"xprop", "-root", "-remove", "_NET_CURRENT_DESKTOP"});
	}

	Watchdog watchdog{60s};
};

TEST_P(WorkArea, TheWindowComesUpInsideIt)
{
	const WorkAreaCase& c = GetParam();
	ASSERT_STRNE(DisplayBackend::Default()->Name(), "headless") << "runs under with-xvfb.sh";
	SetRootCardinals("_NET_WORKAREA", c.areas);
	if (c.desktop >= 0)
		SetRootCardinals("_NET_CURRENT_DESKTOP", {c.desktop});
	std::string title = std::string("Pelk work area ") + c.name;
	BWindow* window = new BWindow(c.frame, title.c_str(), B_TITLED_WINDOW, 0);
	window->Show();
	Inside inside = InsideOf(WindowId(title));
	BPoint want = Scale() == 2 ? c.shownAt2 : c.shownAt1;
	EXPECT_EQ(inside.left, want.x);
	EXPECT_EQ(inside.top, want.y);
	EXPECT_EQ(inside.right - inside.left + 1, (int)((c.frame.Width() + 1) * Scale()))
		<< "the size is kept";
	EXPECT_EQ(inside.bottom - inside.top + 1, (int)((c.frame.Height() + 1) * Scale()));
	if (window->Lock())
		window->Quit();
}

INSTANTIATE_TEST_SUITE_P(Table, WorkArea, testing::ValuesIn(kWorkAreaCases),
	[](const testing::TestParamInfo<WorkAreaCase>& info) {
		std::string name = info.param.name;
		for (char& c : name)
			c = isalnum((unsigned char)c) ? c : '_';
		return name;
	});

// A desktop panel at the bottom of the screen, as a task bar is: a dock
// window whose strut keeps its height free of other windows.
class BottomPanel {
public:
	explicit BottomPanel(int height) : fDisplay(XOpenDisplay(nullptr))
	{
		int width = DisplayWidth(fDisplay, 0), screen = DisplayHeight(fDisplay, 0);
		fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, screen - height,
			width, height, 0, 0, 0);
		Atom dock = XInternAtom(fDisplay, "_NET_WM_WINDOW_TYPE_DOCK", False);
		XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_WINDOW_TYPE", False),
			XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
		// left, right, top, bottom, then each edge's extent along it
		long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
		XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_STRUT_PARTIAL", False),
			XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
		XChangeProperty(fDisplay, fWindow, XInternAtom(fDisplay, "_NET_WM_STRUT", False),
			XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
		XMapWindow(fDisplay, fWindow);
		XFlush(fDisplay);
	}
	~BottomPanel() { XCloseDisplay(fDisplay); }

	BottomPanel(const BottomPanel&) = delete;
	BottomPanel& operator=(const BottomPanel&) = delete;

private:
	Display* fDisplay;
	Window fWindow;
};

// Openbox shrinks the work area by the panel's strut; a window made over
// the panel comes up with its whole frame (title bar and border) just
// above it, its left edge where it was made. The panel is there before
// openbox starts, which takes it over with the windows it finds.
class WorkAreaUnderOpenbox : public testing::Test {
protected:
	void SetUp() override
	{
		if (system("command -v openbox >/dev/null") != 0)
			GTEST_SKIP() << "openbox is missing (apt-get install openbox)";
		panel = std::make_unique<BottomPanel>(100);
		openbox = spawnCommand({"openbox", "--sm-disable"});
		ASSERT_TRUE(waitUntil(Desktop::windowManagerRuns)) << "openbox did not start";
		ASSERT_TRUE(waitUntil([] {
			return runCommand({"xprop", "-root", "_NET_WORKAREA"}).output.find("0, 0, 1024, 668")
				!= std::string::npos;
		})) << runCommand({"xprop", "-root", "_NET_WORKAREA"}).output;
	}

	void TearDown() override
	{
		if (openbox > 0) {
			kill(openbox, SIGTERM);
			waitCommand(openbox);
		}
	}

	Watchdog watchdog{60s};
	std::unique_ptr<BottomPanel> panel;
	pid_t openbox = -1;
};

TEST_F(WorkAreaUnderOpenbox, TheFrameComesUpAboveABottomPanel)
{
	double scale = Scale();
	BRect frame(BPoint(100, 700 / scale), BPoint(100 + 299, 700 / scale + 149));
	BWindow* window = new BWindow(frame, "Pelk above the panel", B_TITLED_WINDOW, 0);
	window->Show();
	std::string id = WindowId("Pelk above the panel");
	std::string extents;
	ASSERT_TRUE(waitUntil([&] {
		extents = runCommand({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}).output;
		return extents.find(" = ") != std::string::npos;
	}));
	int left, right, top, bottom;
	ASSERT_EQ(sscanf(extents.substr(extents.find(" = ")).c_str(), " = %d, %d, %d, %d", &left,
				  &right, &top, &bottom),
		4)
		<< extents;
	EXPECT_TRUE(waitUntil([&] { return InsideOf(id).bottom + bottom == 667; }))
		<< "the frame's bottom at " << InsideOf(id).bottom + bottom << ", not 667";
	Inside inside = InsideOf(id);
	EXPECT_GE(inside.top - top, 0);
	EXPECT_LT(std::abs(inside.left - left - (int)(100 * scale)), 5) << "only moved up";
	EXPECT_EQ(inside.bottom - inside.top + 1, (int)(150 * scale)) << "the size is kept";
	if (window->Lock())
		window->Quit();
}

}  // namespace
