// BMenuItem: one entry of a menu: a label and a message, or a submenu.
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Messenger.h>
#include <Rect.h>
#include <String.h>

class BHandler;
class BLooper;
class BMenu;
class BMessage;

class BMenuItem {
public:
	// The item owns the message.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// An item that opens a submenu; the item owns the submenu.
	BMenuItem(BMenu* submenu, BMessage* message = NULL);
	virtual ~BMenuItem();
	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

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

	status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;
	// Without a target set, the item's message goes to the window of its menu bar.
	status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	status_t SetTarget(BMessenger messenger);
	BHandler* Target() const;
	// Sends a copy of the message (or of message) with "index", "when" and
	// "source" added.
	virtual status_t Invoke(BMessage* message = NULL);

	// The menu's layout and drawing.
	virtual void GetContentSize(float* width, float* height);
	virtual void DrawContent();
	virtual void Draw();
	void _SetMenu(BMenu* menu) { fMenu = menu; }
	void _SetFrame(BRect frame) { fFrame = frame; }
	void _SetHighlighted(bool highlighted) { fHighlighted = highlighted; }
	bool _IsHighlighted() const { return fHighlighted; }

private:
	BString fLabel;
	BMessage* fMessage;
	BMessenger fTarget;
	bool fTargetSet = false;
	char fShortcut;
	uint32 fModifiers;
	BMenu* fSubmenu;
	BMenu* fMenu = nullptr;
	BRect fFrame;
	bool fEnabled = true;
	bool fMarked = false;
	bool fHighlighted = false;
};

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	void SetEnabled(bool enabled) override;
	void GetContentSize(float* width, float* height) override;
	void Draw() override;
};

#endif
