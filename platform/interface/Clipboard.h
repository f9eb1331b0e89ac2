// BClipboard: the desktop's clipboard, plain text only. Under X11 the
// CLIPBOARD selection is owned by a window, so the clipboard speaks through
// the display connection of the window whose thread calls it; other threads
// get B_ERROR.
#ifndef _CLIPBOARD_H
#define _CLIPBOARD_H

#include <String.h>
#include <SupportDefs.h>

class BClipboard {
public:
	explicit BClipboard(const char* name);

	status_t SetText(const char* text, int32 length);
	// B_ERROR when no text came from the clipboard's owner in time.
	status_t GetText(BString* text);
};

extern BClipboard* be_clipboard;

#endif
