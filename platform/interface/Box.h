// BBox: a frame around a group of views. The fancy border is etched (a
// dark line with a light one inside it); the plain border a single line.
// A label sits in the top edge, which runs at the middle of the label.
#ifndef _BOX_H
#define _BOX_H

#include <String.h>
#include <View.h>

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = NULL, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);
	~BBox() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void FrameResized(float newWidth, float newHeight) override;

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	// NULL for no label.
	void SetLabel(const char* label);
	const char* Label() const;

private:
	float LabelBaseline() const;

	BString fLabel;
	bool fHasLabel = false;
	border_style fBorder;
};

#endif
