// BControl: a view with a label and an int32 value that, when the user
// works it, sends its message (BInvoker) to its target — the window when no
// target was set. It takes its view colour from its parent when attached.
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <String.h>
#include <View.h>

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	void AttachedToWindow() override;
	void MakeFocus(bool focus = true) override;
	void WindowActivated(bool active) override;

	virtual void SetLabel(const char* label);
	const char* Label() const;
	// Redraws only when the value changes.
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	// Keyboard navigation passes over a disabled control.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// "source" is this control.
	status_t Invoke(BMessage* message = NULL) override;

protected:
	// The colours of the label and the marks, dimmed while disabled.
	rgb_color LabelColor() const;
	// The baseline that centres one line of the view's font in the bounds.
	float CenteredBaseline() const;
	// Whether to draw the blue focus mark: focused in an active window.
	bool ShowsFocus() const;
	// A one-pixel bevel: top and left edges in one colour, bottom and right
	// in the other (light over dark is raised, dark over light sunken).
	void StrokeBevel(BRect rect, rgb_color topLeft, rgb_color bottomRight);
	// A control drawn as a small mark with its label to the right (a check
	// box, a radio button): the mark's frame, at the left and centred
	// vertically; the label with its focus mark; the size that holds both.
	BRect MarkFrame() const;
	void DrawLabelBesideMark();
	void GetMarkedSize(float* width, float* height);
	// Mouse tracking of a press: true while the pointer is down inside.
	void BeginTracking();
	bool IsTracking() const { return fTracking; }
	// Ends tracking; true when the button was released inside the view.
	bool EndTracking(BPoint where);
	bool TrackingInside() const { return fTrackingInside; }
	void TrackTo(BPoint where);

private:
	BString fLabel;
	int32 fValue;
	bool fEnabled;
	bool fNavigableWhenEnabled;  // B_NAVIGABLE, taken away while disabled
	bool fTracking;
	bool fTrackingInside;
};

#endif
