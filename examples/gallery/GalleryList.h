// The gallery's list: a three-column ColumnListView of made-up mailboxes,
// to try selecting, invoking (double click, Enter), resizing and moving
// columns. The view owns the rows, which the list itself never deletes.
#ifndef GALLERY_LIST_H
#define GALLERY_LIST_H

#include <View.h>

#include <memory>
#include <vector>

class CLVEasyItem;
class ColumnListView;

class GalleryList : public BView {
public:
	// The list sends invocation, with "source" the list (named "servers").
	GalleryList(BRect frame, BMessage* invocation);
	~GalleryList() override;

private:
	ColumnListView* fList;
	std::vector<std::unique_ptr<CLVEasyItem>> fRows;
};

#endif
