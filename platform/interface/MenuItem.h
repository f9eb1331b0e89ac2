// BMenuItem: one entry of a menu: a label and a message, or a submenu.
// Invoking sends a copy of the message with "index" (the item's place in its
// menu), "when" and "source" (the item) to the target; without a target set,
// to the window of the menu bar (or menu field) the item belongs to. An item
// with a shortcut shows it at its right ("Ctrl+Q"); Ctrl and the key invoke it.
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>
#include <Rect.h>
#include <String.h>

class BMenu;
class BMessage;
class BWindow;

class BMenuItem : public BInvoker {
public:
	// The item owns the message.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens a submenu, labelled with the submenu's name; the
	// item owns the submenu.
	BMenuItem(BMenu* submenu, BMessage* message = NULL);
	~BMenuItem() override;

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	virtual void SetMarked(bool marked);
	bool IsMarked() const;
	char Shortcut(uint32* modifiers = NULL) const;
	BMenu* Submenu() const;
	BMenu* Menu() const;
	BRect Frame() const;

	status_t Invoke(BMessage* message = NULL) override;

	// The menu's layout and drawing.
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();
	// The room the shortcut takes right of the content (0 for none).
	float _ShortcutWidth() const;
	void _SetMenu(BMenu* menu) { fMenu = menu; }
	void _SetFrame(BRect frame) { fFrame = frame; }
	void _SetHighlighted(bool highlighted);
	bool _IsHighlighted() const { return fHighlighted; }
	// The window of the menu bar or menu field at the top of this item's
	// menus.
	BWindow* _HomeWindow() const;

private:
	BString ShortcutLabel() const;

	BString fLabel;
	char fShortcut;
	uint32 fModifiers;
	BMenu* fSubmenu;
	BMenu* fMenu = nullptr;
	BRect fFrame;
	bool fEnabled = true;
	bool fMarked = false;
	bool fHighlighted = false;
};

#endif
