#include <DisplayBackend.h>

#include <headless/HeadlessBackend.h>
#include <x11/X11Backend.h>

#include <LayerDisplayChoice.h>

#include <cstdio>
#include <cstdlib>

// PELK_DISPLAY=headless forces the off-screen backend (tests, or a session
// whose X server should be left alone); otherwise X11 wins when it answers.
static DisplayBackend*
ChooseBackend()
{
	bool headless = layer_chosen_display() == LAYER_DISPLAY_HEADLESS;
	if (!headless) {
		if (X11Backend* x11 = X11Backend::Open()) {
			fprintf(stderr, "Pelk display: X11 on %s\n", x11->Name());
			return x11;
		}
	}
	if (headless) {
		fprintf(stderr, "Pelk display: headless (PELK_DISPLAY=headless)\n");
		return new HeadlessBackend();
	}
	const char* display = getenv("DISPLAY");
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
