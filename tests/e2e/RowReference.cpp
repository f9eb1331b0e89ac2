// Draws the main window's server list off screen, as the running program
// shows it with the given rows, and saves the window as a PNG file: the
// picture that the end-to-end test compares the program's screenshots with.
//
//   e2e_row_reference OUT.png SELECTED [HOST NEW TOTAL]...
//
// SELECTED is the index of the selected row, -1 for none.
// The list is built with the same arguments and columns as the main view's,
// at the same place in a window of the main window's size.
#include <Application.h>
#include <CLVColumn.h>
#include <CLVEasyItem.h>
#include <ColumnListView.h>
#include <View.h>
#include <Window.h>
#include <headless/HeadlessWindow.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int
main(int argc, char** argv)
{
	if (argc < 3 || (argc - 3) % 3 != 0) {
		fprintf(stderr, "usage: e2e_row_reference OUT.png SELECTED [HOST NEW TOTAL]...\n");
		return 2;
	}
	setenv("PELK_DISPLAY", "headless", 1);
	BApplication app("application/x-vnd.QRV-Pelk-reference");

	BWindow* window = new BWindow(BRect(100, 100, 300, 480), "Reference", B_TITLED_WINDOW,
		B_NOT_H_RESIZABLE | B_NOT_ZOOMABLE);
	BView* top = new BView(window->Bounds(), "mainView", B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW);
	top->SetViewColor(216, 216, 216);
	BView* container = NULL;
	ColumnListView* list = new ColumnListView(BRect(5, 25, 195, 325), &container, NULL,
		B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE, B_SINGLE_SELECTION_LIST,
		false, false, false, false, B_FANCY_BORDER, be_plain_font);
	list->AddColumn(new CLVColumn("Server", 105, 0xC00, 100));
	list->AddColumn(new CLVColumn("New", 40, 0, 40));
	list->AddColumn(new CLVColumn("Total", 45, 0, 40));
	std::vector<CLVEasyItem*> rows;
	for (int i = 3; i + 2 < argc; i += 3) {
		CLVEasyItem* row = new CLVEasyItem(0, false, false, 0.0);
		for (int column = 0; column < 3; column++)
			row->SetColumnContent(column, argv[i + column], true);
		list->AddItem(row);
		rows.push_back(row);
	}
	list->Select(atoi(argv[2]));
	top->AddChild(container);
	window->AddChild(top);
	window->Show();

	HeadlessWindow* layer = dynamic_cast<HeadlessWindow*>(window->Layer());
	bool saved = layer != NULL && layer->Sync() && layer->SaveImage(argv[1]) == B_OK;
	if (window->Lock())
		window->Quit();
	// The list never owns its rows.
	for (CLVEasyItem* row : rows)
		delete row;
	if (!saved) {
		fprintf(stderr, "e2e_row_reference: cannot save %s\n", argv[1]);
		return 1;
	}
	return 0;
}
