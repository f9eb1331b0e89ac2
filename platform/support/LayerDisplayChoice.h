// Layer extension (the original API has one display): the display the
// user chose with PELK_DISPLAY. The display kit picks its backend by it,
// and the application reads it before it hands a start over to a running
// instance, so that a mistyped value is refused in either case.
#ifndef _LAYER_DISPLAY_CHOICE_H
#define _LAYER_DISPLAY_CHOICE_H

enum layer_display_choice {
	LAYER_DISPLAY_X11,       // "x11", empty or unset: X11 when it answers
	LAYER_DISPLAY_HEADLESS,  // "headless": off screen, even with a display
};

// Any other value ends the process at once with status 2 and a message
// that names the two values (threads may run, so no exit handlers).
layer_display_choice layer_chosen_display();

#endif
