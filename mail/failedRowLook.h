// failedRowLook: how a row whose last check failed is drawn: each cell's
// text in a dark red that reads on the list's white and on the selected
// row's grey, and a warning mark (a triangle with an exclamation mark cut
// out of it) before the host name.
//
// It draws into the view it is given, with the view's window locked by the
// caller, and touches nothing else.
#ifndef PELK_FAILED_ROW_LOOK_H
#define PELK_FAILED_ROW_LOOK_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BView;

class failedRowLook {
public:
	// The cell of column columnIndex, holding text, on background.
	static void drawCell(BView* owner, BRect cell, int32 columnIndex, const char* text,
		rgb_color background);

private:
	static void DrawWarningMark(BView* owner, BRect cell, rgb_color background);
};

#endif
