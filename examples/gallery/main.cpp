// The gallery: a small example program of the layer that opens one window
// with every control, to look at them and try them.
#include "GalleryWindow.h"

#include <Application.h>
#include <Entry.h>
#include <Path.h>

class GalleryApp : public BApplication {
public:
	GalleryApp() : BApplication("application/x-vnd.pelk-gallery") {}

	void RefsReceived(BMessage* message) override
	{
		entry_ref ref;
		if (message->FindRef("refs", &ref) != B_OK)
			return;
		BPath path(&ref);
		GalleryWindow* window = dynamic_cast<GalleryWindow*>(WindowAt(0));
		if (window != NULL && window->Lock()) {
			window->Report(path.Path());
			window->Unlock();
		}
	}
};

int
main()
{
	GalleryApp app;
	if (app.InitCheck() != B_OK)
		return 1;
	(new GalleryWindow)->Show();
	app.Run();
	return 0;
}
