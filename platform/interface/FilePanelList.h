// The list of a file panel: one row per entry of a folder, ".." first
// (except at the root), then the folders, then the rest, each group by
// name. A symbolic link is listed under its own name, in italics, where
// what it names belongs. Click selects (Ctrl adds, Shift extends, when
// several may be chosen), a double click or Enter invokes, the arrow keys
// move the selection, the mouse wheel scrolls, and typing the first letters of a name selects the
// first entry that begins with them (case aside; a pause of a second
// starts a new name); a scroll bar at the right edge appears when the rows
// do not fit. The layer's own class.
#ifndef _FILE_PANEL_LIST_H
#define _FILE_PANEL_LIST_H

#include <View.h>

#include <string>
#include <vector>

class BMessage;
class BRefFilter;
struct stat;

class FilePanelList : public BView {
public:
	FilePanelList(BRect frame, bool multiple, BRefFilter* filter, BMessage* invoked,
		BMessage* selectionChanged);
	~FilePanelList() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focus = true) override;
	void FrameResized(float newWidth, float newHeight) override;
	// The mouse wheel scrolls three rows a step.
	void MessageReceived(BMessage* message) override;

	// Lists that folder; an error status (and the old list) when it cannot be read.
	status_t Read(const char* folder);
	void SetRefFilter(BRefFilter* filter) { fFilter = filter; }
	// Whether the filter lets the entry at path be listed; status is its
	// own, a link's that of what it names.
	bool Lists(const char* path, struct stat* status) const;

	int32 CountEntries() const { return (int32)fEntries.size(); }
	const char* EntryName(int32 index) const;
	bool IsFolder(int32 index) const;
	bool IsLink(int32 index) const;
	int32 IndexOf(const char* name) const;
	bool IsSelected(int32 index) const;
	// The first selected row, or -1.
	int32 CurrentSelection() const;
	void Select(int32 index, bool extend = false);
	// Where a row is drawn now (after scrolling), in the list's coordinates.
	BRect RowFrame(int32 index) const;

private:
	struct Entry {
		std::string name;
		bool folder;
		bool link;
		bool selected;
	};

	float RowHeight() const;
	BRect ListArea() const;
	BRect ScrollBarFrame() const;
	BRect ScrollThumbFrame() const;
	float MaxScroll() const;
	int32 RowAt(BPoint where) const;
	void ScrollToRow(int32 index);
	void SetScroll(float scroll);
	void SelectionChanged();
	void Invoked();
	void SelectByTyping(char typed);

	std::vector<Entry> fEntries;
	BRefFilter* fFilter;
	BMessage* fInvoked;
	BMessage* fSelectionChanged;
	bool fMultiple;
	float fScroll = 0;
	int32 fAnchor = -1;
	// Dragging the scroll bar's thumb: the pointer's offset into it.
	bool fDraggingThumb = false;
	float fThumbGrab = 0;
	// The letters typed so far, and when the last came.
	std::string fTyped;
	bigtime_t fTypedAt = 0;
};

#endif
