// ToolTipWindow: the layer's tooltip, a small frameless window that shows
// a text in full. It takes neither the focus nor the pointer; it stands
// below and right of the pointer, inside the work area. The window whose
// view it tells of shows it and closes it (BWindow).
#ifndef _TOOL_TIP_WINDOW_H
#define _TOOL_TIP_WINDOW_H

#include <Window.h>

class ToolTipWindow : public BWindow {
public:
	// pointer: where the pointer rests, in screen coordinates.
	ToolTipWindow(const char* text, BPoint pointer);
};

#endif
