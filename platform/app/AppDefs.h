// Message codes the platform itself sends.
#ifndef _APP_DEFS_H
#define _APP_DEFS_H

#include <SupportDefs.h>

enum {
	B_QUIT_REQUESTED = '_QRQ',
	B_READY_TO_RUN = '_RTR',
	B_REFS_RECEIVED = '_RRC',
	// A start with nothing to hand over, to the running instance; its
	// "startup_id" is that start's DESKTOP_STARTUP_ID, when it had one.
	B_SILENT_RELAUNCH = '_SRL',
	B_ARGV_RECEIVED = '_ARG',
	B_ABOUT_REQUESTED = '_ABR',
	B_PULSE = '_PUL',
	B_KEY_DOWN = '_KYD',
	B_KEY_UP = '_KYU',
	B_MOUSE_DOWN = '_MDN',
	B_MOUSE_UP = '_MUP',
	B_MOUSE_MOVED = '_MMV',
	B_MOUSE_WHEEL_CHANGED = '_MWC',  // "be:wheel_delta_y": rows, down positive
	B_MODIFIERS_CHANGED = '_MCH',
	B_WINDOW_ACTIVATED = '_ACT',
	B_WINDOW_RESIZED = '_WRS',
	B_WINDOW_MOVED = '_WMV',
	B_VIEW_RESIZED = '_VRS',
	B_VIEW_MOVED = '_VMV',
	B_NO_REPLY = '_NRP',
	B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
	B_CANCEL = '_CNC',
	B_COPY = 'COPY',
	B_CUT = 'CCUT',
	B_PASTE = 'PSTE',
	B_SELECT_ALL = 'SALL',
	B_SIMPLE_DATA = 'DATA',
	B_MIME_DATA = 'MIME',
	B_CONTROL_INVOKED = 'CIVK',
};

#endif
