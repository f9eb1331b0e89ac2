/*
 * Shows one folder as a scrolling list and turns clicks, keys and typed letters into a selection.
 * Read fills fEntries, which drawing, hit testing and selection all address by index. fScroll is
 * the distance in pixels from the top of the content, and row frames, the scroll bar's thumb and
 * hit testing are all worked out from it. Select is the usual way to change the selection; it also
 * scrolls and posts fSelectionChanged to the window. A double click or Enter posts fInvoked, and
 * the window acts on it.
 */
#include <FilePanelList.h>

#include <Entry.h>
#include <Message.h>
#include <RefFilter.h>
#include <StorageDefs.h>
#include <Window.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <OS.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

const float kScrollBarWidth = 12;
// The text starts to the right of the folder or page mark, which ends 15 pixels from the row's
// left edge.
const float kTextLeft = 22;

// Puts ".." first, then folders, then the rest, each group without regard to case. Names that
// differ only in case are ordered by their bytes, so "A" and "a" always come out the same way.
bool
ListedBefore(const std::string& aName, bool aFolder, const std::string& bName, bool bFolder)
{
	// Comparing ".." with itself must give false, since std::sort requires that no element comes
	// before itself.
	if (aName == "..")
		return bName != "..";
	if (bName == "..")
		return false;
	if (aFolder != bFolder)
		return aFolder;
	int order = strcasecmp(aName.c_str(), bName.c_str());
	return order != 0 ? order < 0 : aName < bName;
}

}  // namespace

// Takes over both messages and deletes them in the destructor; the filter is only pointed to and
// must outlive its use here.
FilePanelList::FilePanelList(BRect frame, bool multiple, BRefFilter* filter, BMessage* invoked,
	BMessage* selectionChanged)
	: BView(frame, "FilePanelList", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS),
	  fFilter(filter),
	  fInvoked(invoked),
	  fSelectionChanged(selectionChanged),
	  fMultiple(multiple)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
}

FilePanelList::~FilePanelList()
{
	delete fInvoked;
	delete fSelectionChanged;
}

status_t
FilePanelList::Read(const char* folder)
{
	// A folder that cannot be opened leaves the old entries, selection and scroll position
	// untouched.
	DIR* dir = opendir(folder);
	if (dir == NULL)
		return status_for_errno(errno);

	std::vector<Entry> entries;
	// The root has no parent to go up to. This entry does not pass through the filter, so the way
	// up stays whatever the filter refuses.
	if (strcmp(folder, "/") != 0)
		entries.push_back({"..", true, false, false});
	while (dirent* item = readdir(dir)) {
		// Hidden entries stay hidden, as in a desktop's file manager.
		if (item->d_name[0] == '.')
			continue;
		std::string path = (std::filesystem::path(folder) / item->d_name).string();
		struct stat own, target;
		// An entry may vanish between readdir and lstat; it is then left out.
		if (lstat(path.c_str(), &own) != 0)
			continue;
		bool link = S_ISLNK(own.st_mode);
		// A link counts as what it names; a broken one as a file.
		struct stat* status = link && stat(path.c_str(), &target) == 0 ? &target : &own;
		// For a link that resolves, the filter gets the link's own path but the status of its
		// target, so a link to a folder is judged as a folder.
		if (!Lists(path.c_str(), status))
			continue;
		entries.push_back({item->d_name, S_ISDIR(status->st_mode), link, false});
	}
	closedir(dir);

	std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
		return ListedBefore(a.name, a.folder, b.name, b.folder);
	});
	fEntries = std::move(entries);
	// The anchor is an index into the old entries and would point at an unrelated row now.
	fAnchor = -1;
	fScroll = 0;
	SelectionChanged();
	Invalidate();
	return B_OK;
}

bool
FilePanelList::Lists(const char* path, struct stat* status) const
{
	entry_ref ref(path);
	return fFilter == NULL || fFilter->Filter(&ref, NULL, status, "");
}

const char*
FilePanelList::EntryName(int32 index) const
{
	// The pointer belongs to the entry and holds only until the next Read.
	return index >= 0 && index < CountEntries() ? fEntries[index].name.c_str() : NULL;
}

bool
FilePanelList::IsFolder(int32 index) const
{
	return index >= 0 && index < CountEntries() && fEntries[index].folder;
}

bool
FilePanelList::IsLink(int32 index) const
{
	return index >= 0 && index < CountEntries() && fEntries[index].link;
}

bool
FilePanelList::IsSelected(int32 index) const
{
	return index >= 0 && index < CountEntries() && fEntries[index].selected;
}

int32
FilePanelList::IndexOf(const char* name) const
{
	for (int32 i = 0; i < CountEntries(); i++) {
		if (fEntries[i].name == name)
			return i;
	}
	return -1;
}

int32
FilePanelList::CurrentSelection() const
{
	for (int32 i = 0; i < CountEntries(); i++) {
		if (fEntries[i].selected)
			return i;
	}
	return -1;
}

float
FilePanelList::RowHeight() const
{
	font_height height;
	GetFontHeight(&height);
	return std::ceil(height.ascent + height.descent) + 4;
}

BRect
FilePanelList::ListArea() const
{
	// The inset leaves room for the one-pixel border. MaxScroll measures the view's bounds and not
	// this area, so the two do not call each other in a circle.
	BRect area = Bounds().InsetByCopy(1, 1);
	if (MaxScroll() > 0)
		area.right -= kScrollBarWidth;
	return area;
}

float
FilePanelList::MaxScroll() const
{
	// The view has Height() + 1 pixel rows and the border takes two. With a Height() of 101, 100
	// rows are visible, and 400 pixels of content give a largest scroll of 300.
	float visible = Bounds().Height() - 1;
	return std::max(0.0f, CountEntries() * RowHeight() - visible);
}

BRect
FilePanelList::RowFrame(int32 index) const
{
	BRect area = ListArea();
	float top = area.top + index * RowHeight() - fScroll;
	return BRect(area.left, top, area.right, top + RowHeight() - 1);
}

int32
FilePanelList::RowAt(BPoint where) const
{
	BRect area = ListArea();
	if (!area.Contains(where))
		return -1;
	// With the area's top at 1, rows 17 high and a scroll of 34, a click at y = 10 gives (10 - 1 +
	// 34) / 17 = 2.5, so row 2. Space below the last row gives -1.
	int32 row = (int32)std::floor((where.y - area.top + fScroll) / RowHeight());
	return row < CountEntries() ? row : -1;
}

BRect
FilePanelList::ScrollBarFrame() const
{
	BRect bounds = Bounds().InsetByCopy(1, 1);
	return BRect(bounds.right - kScrollBarWidth + 1, bounds.top, bounds.right, bounds.bottom);
}

// The thumb takes the share of the bar that the visible part has of the content. With a bar of 100
// pixels from y = 1 and 400 pixels of content it is 25 long; at scroll 100 of 300 it starts at 1 +
// 75 / 3 = 26. MaxScroll must be above 0, as it is a divisor.
BRect
FilePanelList::ScrollThumbFrame() const
{
	BRect bar = ScrollBarFrame();
	float total = CountEntries() * RowHeight();
	float length = std::max(12.0f, (bar.Height() + 1) * (bar.Height() + 1) / total);
	float top = bar.top + (bar.Height() + 1 - length) * (fScroll / MaxScroll());
	return BRect(bar.left, std::round(top), bar.right, std::round(top + length - 1));
}

void
FilePanelList::Draw(BRect)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color text = ui_color(B_DOCUMENT_TEXT_COLOR);
	font_height height;
	GetFontHeight(&height);
	BRect area = ListArea();

	for (int32 i = 0; i < CountEntries(); i++) {
		BRect row = RowFrame(i);
		// Rows wholly outside the area are skipped; partly visible ones are drawn in full.
		if (row.bottom < area.top || row.top > area.bottom)
			continue;
		const Entry& entry = fEntries[i];
		if (entry.selected) {
			SetHighColor(tint_color(ViewColor(), B_HIGHLIGHT_BACKGROUND_TINT));
			FillRect(row);
		}
		// A small mark: a tabbed folder, or a page.
		BRect mark(row.left + 5, row.top + 3, row.left + 15, row.bottom - 3);
		SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
		if (entry.folder) {
			FillRect(BRect(mark.left, mark.top, mark.left + 4, mark.top + 1));
			FillRect(BRect(mark.left, mark.top + 2, mark.right, mark.bottom));
		} else {
			StrokeRect(mark.InsetByCopy(2, 0));
		}
		float baseline = row.top + 2 + std::ceil(height.ascent);
		SetHighColor(text);
		// The saved state confines the italic face to this row; without it the rows after a link
		// would be italic too.
		PushState();
		if (entry.link) {
			BFont font;
			GetFont(&font);
			font.SetFace(B_ITALIC_FACE);
			SetFont(&font, B_FONT_FACE);
		}
		DrawString(entry.name.c_str(), BPoint(row.left + kTextLeft, baseline));
		PopState();
	}

	if (MaxScroll() > 0) {
		BRect bar = ScrollBarFrame();
		SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
		FillRect(bar);
		BRect thumb = ScrollThumbFrame();
		SetHighColor(tint_color(panel, B_LIGHTEN_1_TINT));
		FillRect(thumb);
		SetHighColor(tint_color(panel, B_DARKEN_3_TINT));
		StrokeRect(thumb);
	}

	// The border is drawn last because a partly visible row at the top or bottom may have painted
	// over it.
	SetHighColor(
		IsFocus() ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : tint_color(panel, B_DARKEN_3_TINT));
	StrokeRect(Bounds());
}

void
FilePanelList::MouseDown(BPoint where)
{
	if (!IsFocus())
		MakeFocus(true);
	if (MaxScroll() > 0 && ScrollBarFrame().Contains(where)) {
		BRect thumb = ScrollThumbFrame();
		if (thumb.Contains(where)) {
			fDraggingThumb = true;
			// Remembering where the thumb was taken hold of keeps it from jumping to the pointer
			// on the first move.
			fThumbGrab = where.y - thumb.top;
			SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
		} else {
			// A page is one row less than the area, so that a row seen before stays in view.
			float page = ListArea().Height() - RowHeight();
			SetScroll(fScroll + (where.y < thumb.top ? -page : page));
		}
		return;
	}

	int32 row = RowAt(where);
	if (row < 0)
		return;
	int32 clicks = 1;
	uint32 mods = modifiers();
	// The modifiers in the message belong to the moment of the click, while modifiers() tells the
	// present state and serves only as the fallback.
	if (BMessage* message = Window()->CurrentMessage()) {
		message->FindInt32("clicks", &clicks);
		int32 value;
		if (message->FindInt32("modifiers", &value) == B_OK)
			mods = (uint32)value;
	}
	// The first click of a plain double click has already selected the row. If a Command click has
	// just deselected it, the second click goes on to toggle it again and opens nothing.
	if (clicks >= 2 && fEntries[row].selected) {
		Invoked();
		return;
	}
	if (fMultiple && (mods & B_COMMAND_KEY)) {
		fEntries[row].selected = !fEntries[row].selected;
		fAnchor = row;
		SelectionChanged();
		Invalidate();
		return;
	}
	Select(row, fMultiple && (mods & B_SHIFT_KEY));
}

void
FilePanelList::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fDraggingThumb)
		return;
	BRect bar = ScrollBarFrame();
	BRect thumb = ScrollThumbFrame();
	// This reverses ScrollThumbFrame: with 75 pixels of travel and a largest scroll of 300, a
	// thumb moved 25 pixels down gives scroll 100. SetScroll limits positions beyond the ends.
	float travel = bar.Height() - thumb.Height();
	if (travel > 0)
		SetScroll((where.y - fThumbGrab - bar.top) / travel * MaxScroll());
}

void
FilePanelList::MouseUp(BPoint)
{
	fDraggingThumb = false;
}

void
FilePanelList::KeyDown(const char* bytes, int32 numBytes)
{
	// With neither an anchor nor a selection this is -1, so the down arrow picks row 0. In an
	// empty list the computed rows are out of range and Select ignores them.
	int32 current = fAnchor >= 0 ? fAnchor : CurrentSelection();
	// An area with a Height() of 99 and rows of 17 holds 5 whole rows, so a page moves by 4; a
	// very low view still moves by 1.
	int32 page = std::max((int32)1, (int32)(ListArea().Height() / RowHeight()) - 1);
	switch (numBytes == 1 ? bytes[0] : 0) {
		case B_UP_ARROW: Select(std::max((int32)0, current - 1)); break;
		case B_DOWN_ARROW: Select(std::min(CountEntries() - 1, current + 1)); break;
		case B_PAGE_UP: Select(std::max((int32)0, current - page)); break;
		case B_PAGE_DOWN: Select(std::min(CountEntries() - 1, current + page)); break;
		case B_HOME: Select(0); break;
		case B_END: Select(CountEntries() - 1); break;
		case B_ENTER: Invoked(); break;
		default:
			// The cast lets bytes above 127 count as typed characters where char is signed. Space,
			// control characters and Command combinations go to BView instead.
			if (numBytes == 1 && (uint8)bytes[0] > ' ' && bytes[0] != B_DELETE
				&& (modifiers() & B_COMMAND_KEY) == 0)
				SelectByTyping(bytes[0]);
			else
				BView::KeyDown(bytes, numBytes);
			break;
	}
}

// In microseconds, the unit of system_time, so one second.
static const bigtime_t kTypingPause = 1000000;

void
FilePanelList::SelectByTyping(char typed)
{
	bigtime_t now = system_time();
	// Letters typed in quick succession add up: "r" and then "e" looks for names starting with
	// "re", but after the pause "e" starts a new search.
	if (now - fTypedAt > kTypingPause)
		fTyped.clear();
	fTypedAt = now;
	fTyped += (char)tolower((unsigned char)typed);
	// The search begins at the top each time and takes the first match, so a folder wins over a
	// file with the same start. Without a match the selection stays.
	for (int32 i = 0; i < CountEntries(); i++) {
		const std::string& name = fEntries[i].name;
		if (name.size() < fTyped.size())
			continue;
		std::string start = name.substr(0, fTyped.size());
		for (char& c : start)
			c = (char)tolower((unsigned char)c);
		if (start == fTyped) {
			Select(i);
			return;
		}
	}
}

void
FilePanelList::MakeFocus(bool focus)
{
	BView::MakeFocus(focus);
	Invalidate();
}

void
FilePanelList::MessageReceived(BMessage* message)
{
	float steps;
	if (message->what == B_MOUSE_WHEEL_CHANGED
		&& message->FindFloat("be:wheel_delta_y", &steps) == B_OK) {
		// Each wheel step moves three rows.
		SetScroll(fScroll + steps * 3 * RowHeight());
		return;
	}
	BView::MessageReceived(message);
}

void
FilePanelList::FrameResized(float newWidth, float newHeight)
{
	// A taller view lowers MaxScroll, so the old position is limited again; otherwise empty space
	// could show below the last row.
	SetScroll(fScroll);
	Invalidate();
	BView::FrameResized(newWidth, newHeight);
}

void
FilePanelList::Select(int32 index, bool extend)
{
	if (index < 0 || index >= CountEntries())
		return;
	// With the anchor at 2, extending to 5 selects rows 2 to 5, and extending to 1 after that
	// selects 1 and 2, because extending leaves the anchor in place. Whether several rows are
	// allowed is not checked here; callers must ask for extend only when fMultiple is set.
	int32 from = extend && fAnchor >= 0 ? std::min(fAnchor, index) : index;
	int32 to = extend && fAnchor >= 0 ? std::max(fAnchor, index) : index;
	for (int32 i = 0; i < CountEntries(); i++)
		fEntries[i].selected = i >= from && i <= to;
	if (!extend)
		fAnchor = index;
	ScrollToRow(index);
	SelectionChanged();
	Invalidate();
}

void
FilePanelList::ScrollToRow(int32 index)
{
	// The row's frame already includes the scroll, so its distance beyond the area's edge is
	// exactly how far to move, and a row in full view does not move.
	BRect row = RowFrame(index);
	BRect area = ListArea();
	if (row.top < area.top)
		SetScroll(fScroll - (area.top - row.top));
	else if (row.bottom > area.bottom)
		SetScroll(fScroll + (row.bottom - area.bottom));
}

void
FilePanelList::SetScroll(float scroll)
{
	scroll = std::clamp(scroll, 0.0f, MaxScroll());
	if (scroll == fScroll)
		return;
	fScroll = scroll;
	Invalidate();
}

void
FilePanelList::SelectionChanged()
{
	// The list may be filled before it is attached, when there is no window to tell.
	if (Window() != NULL)
		Window()->PostMessage(fSelectionChanged);
}

void
FilePanelList::Invoked()
{
	// Enter with nothing selected sends nothing.
	if (Window() != NULL && CurrentSelection() >= 0)
		Window()->PostMessage(fInvoked);
}
