/*
 * Lays out the window in the constructor and then answers the messages its controls send to it,
 * the window being their default target. A kControl message becomes the name of the view that sent
 * it, shown in the status line, so the view names are what the user reads there. A kOpenPanel
 * message shows the file panel instead. Closing the window also ends the application.
 */
#include "GalleryWindow.h"

#include "GalleryList.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <FilePanel.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <RadioButton.h>
#include <Slider.h>
#include <StringView.h>
#include <TextControl.h>

namespace {

enum {
	kOpenPanel = 'Opn ',
	kControl = 'Ctrl',
};

const BRect kWindowFrame(80, 80, 519, 439);

// The label doubles as the view's name, so it is also what the status line shows and what FindView
// looks for.
BTextControl*
AddField(BView* parent, BRect frame, const char* label, const char* text)
{
	BTextControl* field = new BTextControl(frame, label, label, text, new BMessage(kControl));
	field->SetDivider(60);
	parent->AddChild(field);
	return field;
}

}  // namespace

GalleryWindow::GalleryWindow()
	: BWindow(kWindowFrame, "Gallery", B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_QUIT_ON_WINDOW_CLOSE),
	  fPanel(new BFilePanel)
{
	BRect bounds = Bounds();
	BView* top = new BView(bounds, "top", B_FOLLOW_ALL, B_WILL_DRAW);
	top->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(top);

	BMenuBar* bar = new BMenuBar(BRect(0, 0, bounds.right, 19), "menu");
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("Open...", new BMessage(kOpenPanel), 'O'));
	file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
	bar->AddItem(file);
	top->AddChild(bar);

	top->AddChild(BuildForm(BRect(5, 25, 205, bounds.bottom - 30)));
	// The focus can go only to a view in the window.
	FindView("Server")->MakeFocus(true);
	top->AddChild(new GalleryList(BRect(215, 25, bounds.right - 5, bounds.bottom - 30),
		new BMessage(kControl)));
	// The frame reaches 5 past the left edge and 2 past the right and bottom edges, so the box's
	// border shows only along the top.
	top->AddChild(BuildStatus(BRect(-5, bounds.bottom - 22, bounds.right + 2, bounds.bottom + 2)));
}

GalleryWindow::~GalleryWindow()
{
	// The panel is not part of this window's view tree, so closing the window would not delete it.
	delete fPanel;
}

BView*
GalleryWindow::BuildForm(BRect frame)
{
	BView* form = new BView(frame, "form", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW);
	form->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

	BBox* server = new BBox(BRect(0, 0, 200, 150), "server");
	server->SetLabel("Server Information");
	form->AddChild(server);
	// The field is "Server" and the box around it "server"; FindView compares names by case, so
	// the constructor's call gives the focus to the field.
	AddField(server, BRect(5, 25, 185, 35), "Server", "pop.example.org");
	AddField(server, BRect(5, 50, 185, 70), "Username", "j\xc3\xb6rg");
	AddField(server, BRect(5, 75, 185, 95), "Password", "******");
	// A radio button switches off its siblings in the same parent, so the pair gets a parent of
	// its own.
	BView* protocol = new BView(BRect(5, 110, 185, 140), "protocol", 0, 0);
	protocol->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	BRadioButton* pop3 =
		new BRadioButton(BRect(15, 0, 100, 20), "pop3", "POP3", new BMessage(kControl));
	protocol->AddChild(pop3);
	protocol->AddChild(
		new BRadioButton(BRect(105, 0, 180, 20), "imap", "IMAP", new BMessage(kControl)));
	pop3->SetValue(B_CONTROL_ON);
	server->AddChild(protocol);

	BBox* options = new BBox(BRect(0, 160, 200, 275), "options");
	options->SetLabel("Options");
	form->AddChild(options);
	BSlider* slider =
		new BSlider(BRect(5, 15, 185, 45), "frequency", "Frequency", new BMessage(kControl), 1, 61);
	slider->SetHashMarks(B_HASH_MARKS_BOTTOM);
	// Seven marks make six gaps over the range 1 to 61, so they stand at 1, 11, 21 and so on up to
	// 61; the first value, 16, lies a quarter of the way along.
	slider->SetHashMarkCount(7);
	slider->SetLimitLabels("1 Min", "1 Hour");
	slider->SetValue(16);
	options->AddChild(slider);
	AddField(options, BRect(5, 75, 160, 95), "Audio Alert", "/usr/share/sounds/new.wav");
	BButton* browse =
		new BButton(BRect(165, 75, 185, 95), "browse", "...", new BMessage(kOpenPanel));
	options->AddChild(browse);

	BButton* ok = new BButton(BRect(65, 280, 125, 300), "ok", "Ok", new BMessage(kControl));
	ok->MakeDefault(true);
	form->AddChild(ok);
	form->AddChild(
		new BButton(BRect(135, 280, 200, 300), "cancel", "Cancel", new BMessage(kControl)));
	return form;
}

BView*
GalleryWindow::BuildStatus(BRect frame)
{
	BBox* outer = new BBox(frame, "status", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
	BBox* inner = new BBox(BRect(6, 2, 230, 19), NULL, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
	// Report() needs fStatus, which is set only here; no message is handled before the constructor
	// is done, as the window's loop starts with Show().
	fStatus = new BStringView(BRect(1, 1, 220, 15), "line", "Waiting . . .", B_FOLLOW_BOTTOM);
	fStatus->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	inner->AddChild(fStatus);
	outer->AddChild(inner);
	return outer;
}

void
GalleryWindow::Report(const char* text)
{
	fStatus->SetText(text);
}

void
GalleryWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kOpenPanel: fPanel->Show(); break;
		case kControl: {
			BView* source = NULL;
			// The sender's pointer is added when a control is invoked; a message without one
			// leaves source NULL and shows "?". Clicking the IMAP button shows "imap".
			message->FindPointer("source", (void**)&source);
			BString text(source != NULL ? source->Name() : "?");
			Report(text.String());
			break;
		}
		default: BWindow::MessageReceived(message); break;
	}
}

bool
GalleryWindow::QuitRequested()
{
	// Both the close box and the Quit item, which posts the same message to this window, come
	// through here.
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}
