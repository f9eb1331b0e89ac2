// BMenu: a list of items, drawn in a row (menu bars) or a column. A menu that
// is opened is shown in a pop-up window of its own (MenuWindow) and tracked
// until an item is chosen or the menu is dismissed; the opener waits for it.
#ifndef _MENU_H
#define _MENU_H

#include <InterfaceDefs.h>
#include <View.h>

#include <vector>

class BMenuItem;
class MenuWindow;

class BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void AttachedToWindow() override;
	void GetPreferredSize(float* width, float* height) override;

	// The menu owns its items.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddItem(BMenu* submenu);
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	BMenuItem* ItemAt(int32 index) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindMarked() const;
	BMenuItem* Superitem() const;
	BMenu* Supermenu() const;
	int32 CountItems() const;
	int32 IndexOf(BMenuItem* item) const;
	menu_layout Layout() const;
	// In radio mode one item at most is marked: marking one unmarks the
	// others, and choosing an item marks it.
	void SetRadioMode(bool on);
	bool IsRadioMode() const;
	// The menu's superitem (or the menu field it opens from) shows the
	// marked item's label; turns radio mode on.
	void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const;
	virtual status_t SetTargetForItems(BHandler* target);

	// The layer's own use.
	// Opens the menu with its top-left corner at screenWhere and waits until
	// the user has chosen (the item) or dismissed it (NULL).
	BMenuItem* _Track(BPoint screenWhere);
	void _SetSuperitem(BMenuItem* item) { fSuperitem = item; }
	// The view a menu that belongs to no menu bar opens from (a menu field):
	// its items without a target go to that view's window, and it is
	// redrawn when the marked item changes.
	void _SetHome(BView* view) { fHome = view; }
	BView* _Home() const { return fHome; }
	// From an item: its mark changed.
	void _MarkChanged(BMenuItem* item);
	// From the menu's window: the user chose an item (or NULL to dismiss).
	void _Finish(BMenuItem* chosen);
	void _SetTracking(MenuWindow* window) { fTracking = window; }
	void _LayoutItems();
	// Where the menu opened, in its own coordinates: a release there keeps a
	// just-opened menu open.
	void _SetOpenPoint(BPoint where)
	{
		fOpenPoint = where;
		fPressed = false;
		fMoved = false;
	}
	// Left or Right in a menu of a menu bar dismisses it and asks the bar for
	// the menu before (-1) or after (1) it; 0 when none was asked for.
	int32 _TakeStep();
	// The next enabled item with a submenu from item on, step by step round
	// the end (item itself when it is the only one).
	BMenuItem* _NeighbourMenu(BMenuItem* item, int32 step) const;

protected:
	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout);

	// The item at where, in the menu's coordinates.
	BMenuItem* ItemAtPoint(BPoint where) const;
	void Highlight(BMenuItem* item);
	BMenuItem* HighlightedItem() const;

	std::vector<BMenuItem*> fItems;

private:
	void MoveHighlight(int32 step);
	bool StepToNeighbour(int32 step);
	// The superitem and the home view show the marked item.
	void ShowMarked();

	menu_layout fLayout;
	BMenuItem* fSuperitem = nullptr;
	bool fRadioMode = false;
	bool fLabelFromMarked = false;
	BView* fHome = nullptr;
	MenuWindow* fTracking = nullptr;
	BPoint fOpenPoint;
	bool fPressed = false;
	bool fMoved = false;
	int32 fStep = 0;
};

#endif
