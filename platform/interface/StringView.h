// BStringView: one line of text that the user cannot edit, drawn in the
// view's high colour, centred vertically and aligned left, right or centre.
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <String.h>
#include <View.h>

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	~BStringView() override;

	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;

	// Redraws only when the text changes.
	void SetText(const char* text);
	const char* Text() const { return fText.String(); }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlignment; }

private:
	BString fText;
	alignment fAlignment = B_ALIGN_LEFT;
};

#endif
