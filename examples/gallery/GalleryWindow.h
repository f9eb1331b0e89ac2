// The gallery's window: one of every control of the layer, laid out as a
// small settings form.
#ifndef GALLERY_WINDOW_H
#define GALLERY_WINDOW_H

#include <Window.h>

class BFilePanel;
class BStringView;

class GalleryWindow : public BWindow {
public:
	GalleryWindow();
	~GalleryWindow() override;

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

	// Shows what the user did with a control in the status line.
	void Report(const char* text);

private:
	BView* BuildForm(BRect frame);
	BView* BuildStatus(BRect frame);

	BFilePanel* fPanel;
	BStringView* fStatus;
};

#endif
