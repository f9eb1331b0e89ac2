// pelkQRVView: the "QRV" badge in the status area. A click pops up a menu
// of web links; the chosen link's code goes to the main window.
#ifndef PELK_QRV_VIEW_H
#define PELK_QRV_VIEW_H

#include <View.h>

class BPopUpMenu;

class pelkQRVView : public BView {
public:
	pelkQRVView(BRect frame, const char* name);
	~pelkQRVView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;

private:
	BPopUpMenu* linkMenu;
};

#endif
