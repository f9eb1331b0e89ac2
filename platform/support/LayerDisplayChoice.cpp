/*
 * Maps the PELK_DISPLAY environment variable to a display by exact, case-sensitive comparison, so
 * "X11" ends the process just as a misspelling does.
 */
#include <LayerDisplayChoice.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

layer_display_choice
layer_chosen_display()
{
	const char* wanted = getenv("PELK_DISPLAY");
	if (wanted == nullptr || wanted[0] == '\0' || strcmp(wanted, "x11") == 0)
		return LAYER_DISPLAY_X11;
	if (strcmp(wanted, "headless") == 0)
		return LAYER_DISPLAY_HEADLESS;
	fprintf(stderr,
		"Pelk display: unknown PELK_DISPLAY value \"%s\" (it takes \"x11\" or \"headless\")\n",
		wanted);
	_exit(2);
}
