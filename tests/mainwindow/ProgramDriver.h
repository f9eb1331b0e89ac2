// Drives the running program's windows as the user does, for tests that run
// pelkApp through AppRunner (tests/settings/AppRunner.h): finds a window by
// its title, clicks its views, opens the server editor from the main window
// and waits until the window has handled what was sent to it.
#pragma once

#include "AppRunner.h"

#include "pelkServerView.h"
#include "pelkServerWindow.h"
#include "pelkWindow.h"

#include <Autolock.h>
#include <Button.h>
#include <TextControl.h>
#include <TextView.h>
#include <headless/HeadlessBackend.h>
#include <headless/HeadlessWindow.h>

#include <cmath>
#include <cstring>

namespace pelk::test {

// The application's window shown under that title, or NULL after the wait.
inline BWindow*
windowTitled(const char* title, bigtime_t limit = kWait)
{
	HeadlessWindow* layer = HeadlessBackend::Get()->WaitForWindow(title, limit);
	if (layer == nullptr)
		return nullptr;
	for (int32 i = 0; BWindow* window = be_app->WindowAt(i); i++) {
		if (window->Layer() == layer)
			return window;
	}
	return nullptr;
}

inline HeadlessWindow*
layerOf(BWindow* window)
{
	return static_cast<HeadlessWindow*>(window->Layer());
}

// Waits until the window has handled everything posted to it before.
inline void
sync(BWindow* window)
{
	ASSERT_TRUE(layerOf(window)->Sync());
}

inline void
postAndSync(BWindow* window, BMessage* message)
{
	window->PostMessage(message);
	sync(window);
}

inline void
postAndSync(BWindow* window, uint32 code)
{
	BMessage message(code);
	postAndSync(window, &message);
}

inline BButton*
buttonLabelled(BView* parent, const char* label)
{
	for (int32 i = 0; BView* child = parent->ChildAt(i); i++) {
		BButton* button = dynamic_cast<BButton*>(child);
		if (button != nullptr && strcmp(button->Label(), label) == 0)
			return button;
		if (BButton* inner = buttonLabelled(child, label))
			return inner;
	}
	return nullptr;
}

// A click in the middle of a view, as the user makes it: at the device
// pixel under that point at the window's scale.
inline void
click(BView* view)
{
	BWindow* window = view->Window();
	BPoint where;
	{
		BAutolock lock(window);
		BRect bounds = view->Bounds();
		where = view->ConvertToWindow(BPoint(bounds.Width() / 2, bounds.Height() / 2));
	}
	double scale = layerOf(window)->Scale();
	layerOf(window)->Click(BPoint(std::floor(where.x * scale), std::floor(where.y * scale)));
}

inline void
clickButton(pelkServerWindow* editor, const char* label)
{
	BButton* button = nullptr;
	{
		BAutolock lock(editor);
		button = buttonLabelled(editor->serverView, label);
	}
	ASSERT_NE(button, nullptr) << "no button \"" << label << "\"";
	click(button);
}

// Types at the end of one of the editor's fields.
inline void
typeInto(pelkServerWindow* editor, BTextControl* field, const char* text)
{
	{
		BAutolock lock(editor);
		field->TextView()->MakeFocus(true);
	}
	layerOf(editor)->Key("\x04");  // End
	layerOf(editor)->Type(text);
	ASSERT_TRUE(layerOf(editor)->Sync());
}

inline std::string
textOf(pelkServerWindow* editor, BTextControl* field)
{
	BAutolock lock(editor);
	return field->Text();
}

// Sends the main window the code of a button and waits for the editor it opens.
inline pelkServerWindow*
openEditor(pelkWindow* window, uint32 code, const char* title)
{
	window->PostMessage(code);
	return dynamic_cast<pelkServerWindow*>(windowTitled(title));
}

// Waits until the window that the messenger was made for (while it was
// open) has closed.
inline bool
waitUntilClosed(const BMessenger& window)
{
	return waitFor([&] { return !window.IsValid(); });
}

}  // namespace pelk::test
