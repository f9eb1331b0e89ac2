// BetterScrollView: the container a ColumnListView lives in. It draws a
// border (B_FANCY_BORDER: an etched double line; B_PLAIN_BORDER: one line)
// around its children, the column header and the list, and marks the
// border in the keyboard-navigation colour while its target has the focus.
#ifndef _BETTER_SCROLL_VIEW_H
#define _BETTER_SCROLL_VIEW_H

#include <View.h>

class BetterScrollView : public BView {
public:
	// target joins as a child; its frame is in this view's coordinates.
	BetterScrollView(BRect frame, const char* name, BView* target, uint32 resizingMode,
		uint32 flags, border_style border);
	~BetterScrollView() override;

	BView* Target() const;
	border_style Border() const;
	// The border's thickness in pixels.
	static float BorderSize(border_style border);

	void Draw(BRect updateRect) override;

	// The layer's own use: the target is being destroyed.
	void _TargetGone();

private:
	BView* fTarget;
	border_style fBorder;
};

#endif
