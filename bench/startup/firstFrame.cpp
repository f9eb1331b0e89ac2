// Start-up time of a program to its first window on the X server, as a user
// sees it: from the start of the process until a window with the given title
// is mapped, and until its content is drawn (its first frame).
//
//   pelk-first-frame [--runs N] [--pelk] [--quit COMMAND] TITLE PROGRAM [ARGS...]
//
// Runs PROGRAM N times (default 15), one after the other; after each run it
// runs COMMAND through the shell (to ask the program to quit) and waits for
// the program's end, killing it after 10 s. A window counts as drawn once
// it shows more than one colour (a mapped window not yet drawn shows only
// its background); with --pelk, once Pelk's main window shows its list:
// the "Server" header label drawn in dark pixels and the list's white
// inside below it (a window mapped but not yet drawn is black or grey
// there). Prints one line: the medians in milliseconds, "MAPPED DRAWN".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double
Milliseconds(Clock::duration duration)
{
	return std::chrono::duration<double, std::milli>(duration).count();
}

// A viewable window titled TITLE anywhere under WINDOW, or None.
Window
FindMapped(Display* display, Window window, const char* title)
{
	char* name = NULL;
	if (XFetchName(display, window, &name) && name != NULL) {
		bool same = strcmp(name, title) == 0;
		XFree(name);
		XWindowAttributes attributes;
		if (same && XGetWindowAttributes(display, window, &attributes)
			&& attributes.map_state == IsViewable)
			return window;
	}
	Window root, parent, *children = NULL;
	unsigned int count = 0;
	Window found = None;
	if (XQueryTree(display, window, &root, &parent, &children, &count)) {
		for (unsigned int i = 0; i < count && found == None; i++)
			found = FindMapped(display, children[i], title);
		if (children != NULL)
			XFree(children);
	}
	return found;
}

int
Brightness(XImage* image, int x, int y)
{
	unsigned long pixel = XGetPixel(image, x, y);
	return (int)(((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3;
}

// Pelk's main window with its list drawn: dark text in the header label
// "Server" (window 8..45 across, 28..40 down) and white list inside at
// (100, 150).
bool
PelkListDrawn(Display* display, Window window)
{
	XImage* image = XGetImage(display, window, 0, 0, 120, 160, AllPlanes, ZPixmap);
	if (image == NULL)
		return false;
	bool white = Brightness(image, 100, 150) == 255;
	bool text = false;
	for (int y = 28; y <= 40 && !text; y++) {
		for (int x = 8; x <= 45 && !text; x++)
			text = Brightness(image, x, y) < 100;
	}
	XDestroyImage(image);
	return white && text;
}

// Any window with more than one colour in its top left 120 x 160 pixels.
bool
WindowDrawn(Display* display, Window window)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return false;
	int width = std::min(attributes.width, 120), height = std::min(attributes.height, 160);
	XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
	if (image == NULL)
		return false;
	unsigned long first = XGetPixel(image, 0, 0);
	bool drawn = false;
	for (int y = 0; y < height && !drawn; y++) {
		for (int x = 0; x < width && !drawn; x++)
			drawn = XGetPixel(image, x, y) != first;
	}
	XDestroyImage(image);
	return drawn;
}

int
IgnoreErrors(Display*, XErrorEvent*)
{
	return 0;
}

double
Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool
WaitForEnd(pid_t pid, std::chrono::seconds limit)
{
	Clock::time_point deadline = Clock::now() + limit;
	int status;
	while (waitpid(pid, &status, WNOHANG) != pid) {
		if (Clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

}  // namespace

int
main(int argc, char** argv)
{
	int runs = 15;
	bool pelk = false;
	const char* quit = NULL;
	int next = 1;
	for (; next < argc && strncmp(argv[next], "--", 2) == 0; next++) {
		if (strcmp(argv[next], "--runs") == 0 && next + 1 < argc)
			runs = atoi(argv[++next]);
		else if (strcmp(argv[next], "--quit") == 0 && next + 1 < argc)
			quit = argv[++next];
		else if (strcmp(argv[next], "--pelk") == 0)
			pelk = true;
	}
	if (argc - next < 2 || runs < 1) {
		fprintf(stderr,
			"usage: pelk-first-frame [--runs N] [--pelk] [--quit COMMAND] TITLE PROGRAM "
			"[ARGS...]\n");
		return 2;
	}
	const char* title = argv[next];
	char** program = argv + next + 1;

	Display* display = XOpenDisplay(NULL);
	if (display == NULL) {
		fprintf(stderr, "pelk-first-frame: no X display\n");
		return 1;
	}
	// Windows come and go while the tree is read.
	XSetErrorHandler(IgnoreErrors);
	Window root = DefaultRootWindow(display);

	// The program's output (Pelk's trace) must not mix with the figures.
	posix_spawn_file_actions_t quiet;
	posix_spawn_file_actions_init(&quiet);
	posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

	std::vector<double> mapped, drawn;
	for (int run = 0; run < runs; run++) {
		Clock::time_point start = Clock::now();
		pid_t pid;
		if (posix_spawnp(&pid, program[0], &quiet, NULL, program, environ) != 0) {
			fprintf(stderr, "pelk-first-frame: cannot start %s\n", program[0]);
			return 1;
		}
		Clock::time_point deadline = start + std::chrono::seconds(20);
		Window window = None;
		while ((window = FindMapped(display, root, title)) == None && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		mapped.push_back(Milliseconds(Clock::now() - start));
		auto drawnYet = [&] {
			return pelk ? PelkListDrawn(display, window) : WindowDrawn(display, window);
		};
		while (window != None && !drawnYet() && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		drawn.push_back(Milliseconds(Clock::now() - start));
		if (Clock::now() >= deadline) {
			fprintf(stderr, "pelk-first-frame: no window \"%s\" drawn within 20 s\n", title);
			kill(pid, SIGKILL);
			return 1;
		}

		if (quit != NULL && system(quit) != 0)
			fprintf(stderr, "pelk-first-frame: \"%s\" failed\n", quit);
		else if (quit == NULL)
			kill(pid, SIGTERM);
		if (!WaitForEnd(pid, std::chrono::seconds(10))) {
			kill(pid, SIGKILL);
			WaitForEnd(pid, std::chrono::seconds(10));
		}
	}
	posix_spawn_file_actions_destroy(&quiet);
	XCloseDisplay(display);
	printf("%.1f %.1f\n", Median(mapped), Median(drawn));
	return 0;
}
