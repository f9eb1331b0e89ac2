// What the views of a test window saw, in order, readable from the test's
// thread once the window has synced.
#pragma once

#include <MenuItem.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

#include <headless/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class EventLog {
public:
	void Add(const std::string& entry)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fEntries.push_back(entry);
	}

	std::vector<std::string> Entries()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fEntries;
	}

	void Clear()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fEntries.clear();
	}

private:
	std::mutex fLock;
	std::vector<std::string> fEntries;
};

// A view that writes "name:Hook detail" into the log for every input hook.
class LoggingView : public BView {
public:
	LoggingView(BRect frame, const char* name, EventLog* log,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
		: BView(frame, name, mode, flags),
		  fLog(log)
	{
	}

	void MouseDown(BPoint where) override { Log("MouseDown", where); }
	void MouseUp(BPoint where) override { Log("MouseUp", where); }
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		fLog->Add(std::string(Name()) + ":KeyDown " + std::string(bytes, numBytes));
		BView::KeyDown(bytes, numBytes);
	}
	void Pulse() override { fLog->Add(std::string(Name()) + ":Pulse"); }
	void MouseMoved(BPoint, uint32 transit, const BMessage*) override
	{
		static const char* names[] = {"entered", "inside", "exited", "outside"};
		if (transit != B_INSIDE_VIEW)
			fLog->Add(std::string(Name()) + ":MouseMoved " + names[transit]);
	}

private:
	void Log(const char* hook, BPoint where)
	{
		fLog->Add(std::string(Name()) + ":" + hook + " " + std::to_string((int)where.x) + ","
			+ std::to_string((int)where.y));
	}

	EventLog* fLog;
};

// A view that opens a pop-up menu where it is clicked, as the badge does,
// and logs the label of the item chosen, or "none".
class MenuOpener : public BView {
public:
	MenuOpener(BRect frame, const char* name, BPopUpMenu* menu, EventLog* log)
		: BView(frame, name, 0, B_WILL_DRAW),
		  fMenu(menu),
		  fLog(log)
	{
	}

	void MouseDown(BPoint where) override
	{
		BMenuItem* chosen = fMenu->Go(ConvertToScreen(where));
		fLog->Add(chosen != nullptr ? chosen->Label() : "none");
	}

private:
	BPopUpMenu* fMenu;
	EventLog* fLog;
};

inline HeadlessWindow*
HeadlessLayer(BWindow* window)
{
	return dynamic_cast<HeadlessWindow*>(window->Layer());
}

// Shows a window that the test holds locked, unlocks it and lets it settle.
inline HeadlessWindow*
ShowUnlocked(BWindow* window)
{
	window->Show();
	window->Unlock();
	HeadlessWindow* layer = HeadlessLayer(window);
	EXPECT_TRUE(layer->Sync());
	return layer;
}

// Ends a window from the test's thread: waits for its thread and deletes it.
inline void
QuitWindow(BWindow* window)
{
	if (window->Lock())
		window->Quit();
}
