// pelkTopView: the main window's content: the "File" menu, the list of
// mailboxes, the Add/Remove/Edit buttons and the status area with the
// links badge. Its pulse gives every mailbox one tick.
#ifndef PELK_TOP_VIEW_H
#define PELK_TOP_VIEW_H

#include <View.h>

class BMenuBar;
class BStringView;
class ColumnListView;

class pelkTopView : public BView {
public:
	pelkTopView(BRect frame, const char* name);

	void Pulse() override;

	BMenuBar* menuBar;
	ColumnListView* serverList;
	BStringView* statusView;
	bool paused;

private:
	void buildMenu();
	void buildListView();
	void readSettings();
	void buildButtons();
	void buildStatusArea();
};

#endif
