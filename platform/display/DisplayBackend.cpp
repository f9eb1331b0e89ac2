#include <DisplayBackend.h>

#include <headless/HeadlessBackend.h>
#include <x11/X11Backend.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// PELK_DISPLAY=headless forces the off-screen backend (tests, or a session
// whose X server should be left alone); otherwise (PELK_DISPLAY=x11, empty
// or unset) X11 wins when it answers. Any other value is a mistake: it
// ends the program at once (threads may run, so no exit handlers), rather
// than being taken for one of them.
static DisplayBackend*
ChooseBackend()
{
	const char* wanted = getenv("PELK_DISPLAY");
	if (wanted != nullptr && wanted[0] != '\0' && strcmp(wanted, "x11") != 0
		&& strcmp(wanted, "headless") != 0) {
		fprintf(stderr,
			"Pelk display: unknown PELK_DISPLAY value \"%s\" (it takes \"x11\" or \"headless\")\n",
			wanted);
		_exit(2);
	}
	if (wanted == nullptr || strcmp(wanted, "headless") != 0) {
		if (X11Backend* x11 = X11Backend::Open()) {
			fprintf(stderr, "Pelk display: X11 on %s\n", x11->Name());
			return x11;
		}
	}
	const char* display = getenv("DISPLAY");
	if (wanted != nullptr && strcmp(wanted, "headless") == 0) {
		fprintf(stderr, "Pelk display: headless (PELK_DISPLAY=headless)\n");
		return new HeadlessBackend();
	}
	if (display != nullptr && display[0] != '\0')
		fprintf(stderr, "Pelk display: headless (cannot open display %s)\n", display);
	else
		fprintf(stderr, "Pelk display: headless (no display)\n");
	return new HeadlessBackend();
}

// Never deleted: windows of threads still running at exit may use it.
DisplayBackend*
DisplayBackend::Default()
{
	static DisplayBackend* backend = ChooseBackend();
	return backend;
}
