// BSlider: a horizontal bar with a thumb for an int32 value between two
// limits. The label stands above the bar at the left, hash marks beside the
// bar, the limit labels under it at both ends. A click or a drag on the bar
// moves the thumb there; the message is sent when the mouse button is
// released on a new value, and for each step of the arrow keys while the
// slider has the focus. A frame too low for the label, the hash marks and
// the limit labels grows downwards when the slider is attached. The text
// that UpdateText gives stands at the right end of the label's line, drawn
// again whenever the value changes, also while the thumb is dragged.
#ifndef _SLIDER_H
#define _SLIDER_H

#include <Control.h>

enum hash_mark_location {
	B_HASH_MARKS_NONE = 0,
	B_HASH_MARKS_TOP = 1,
	B_HASH_MARKS_LEFT = 1,
	B_HASH_MARKS_BOTTOM = 2,
	B_HASH_MARKS_RIGHT = 2,
	B_HASH_MARKS_BOTH = 3,
};

enum thumb_style {
	B_BLOCK_THUMB,
	B_TRIANGLE_THUMB,
};

class BSlider : public BControl {
public:
	BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
		int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	~BSlider() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	// Clamped to the limits.
	void SetValue(int32 value) override;
	void SetLimits(int32 minimum, int32 maximum);
	void GetLimits(int32* minimum, int32* maximum) const;

	void SetLimitLabels(const char* minLabel, const char* maxLabel);
	const char* MinLimitLabel() const { return fMinLabel.String(); }
	const char* MaxLimitLabel() const { return fMaxLabel.String(); }
	void SetHashMarks(hash_mark_location where);
	hash_mark_location HashMarks() const { return fHashMarks; }
	void SetHashMarkCount(int32 count);
	int32 HashMarkCount() const { return fHashMarkCount; }
	void SetStyle(thumb_style style);
	thumb_style Style() const { return fStyle; }

	// The slider owns the message; sent for every value a drag passes.
	void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	// The text that tells the value; none by default.
	virtual const char* UpdateText() const;

	// The value a click at that point gives; the bar's and thumb's places.
	int32 ValueForPoint(BPoint point) const;
	BRect BarFrame() const;
	BRect ThumbFrame() const;

private:
	struct Layout {
		float thumbTop;
		float hashBottomTop;
		float limitBaseline;
		float height;
	};
	Layout ComputeLayout() const;
	void StepBy(int32 delta);
	void DrawHashMarks(float top, float bottom);
	void DrawThumb();

	int32 fMin;
	int32 fMax;
	thumb_style fStyle;
	hash_mark_location fHashMarks = B_HASH_MARKS_NONE;
	int32 fHashMarkCount = 0;
	BString fMinLabel;
	BString fMaxLabel;
	BMessage* fModificationMessage = NULL;
	int32 fValueAtPress = 0;
};

#endif
