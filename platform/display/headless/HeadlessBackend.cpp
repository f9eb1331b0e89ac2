/*
 * Keeps a locked list of off-screen windows, one clipboard text and a scale, so that tests can
 * find a window from another thread. A HeadlessWindow adds itself when constructed and removes
 * itself when destroyed; its Show calls Changed, which wakes the searches waiting in
 * WaitForWindow.
 */
#include <headless/HeadlessBackend.h>

#include <headless/HeadlessWindow.h>

#include <algorithm>
#include <chrono>
#include <cmath>

HeadlessBackend::HeadlessBackend() : fScale(EnvironmentDisplayScale(nullptr))
{
}

HeadlessBackend*
HeadlessBackend::Get()
{
	return dynamic_cast<HeadlessBackend*>(DisplayBackend::Default());
}

DisplayWindow*
HeadlessBackend::CreateWindow(const DisplayWindowOptions& options)
{
	return new HeadlessWindow(options, Scale().scale, this);
}

BRect
HeadlessBackend::ScreenFrame() const
{
	double scale = Scale().scale;
	// Edges are inclusive, hence the minus one: at scale 1.5 the frame is 0, 0, 681, 511 (682 by
	// 512 whole units).
	return BRect(0, 0, std::floor(1024 / scale) - 1, std::floor(768 / scale) - 1);
}

DisplayScale
HeadlessBackend::Scale() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fScale;
}

void
HeadlessBackend::SetScale(const DisplayScale& scale)
{
	std::lock_guard<std::mutex> lock(fLock);
	fScale = scale;
}

HeadlessWindow*
HeadlessBackend::WaitForWindow(const std::function<bool(HeadlessWindow*)>& match, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fLock);
	HeadlessWindow* found = nullptr;
	// The match runs with fLock held, so it must not call a method here that takes the lock.
	fChanged.wait_for(lock, std::chrono::microseconds(timeout), [&] {
		for (HeadlessWindow* window : fWindows) {
			if (window->IsShown() && match(window)) {
				found = window;
				return true;
			}
		}
		return false;
	});
	return found;
}

HeadlessWindow*
HeadlessBackend::WaitForWindow(const char* title, bigtime_t timeout)
{
	std::string wanted(title);
	return WaitForWindow([&](HeadlessWindow* w) { return w->Title() == wanted; }, timeout);
}

HeadlessWindow*
HeadlessBackend::WaitForPopup(bigtime_t timeout)
{
	return WaitForWindow([](HeadlessWindow* w) { return w->IsPopup(); }, timeout);
}

void
HeadlessBackend::Add(HeadlessWindow* window)
{
	std::lock_guard<std::mutex> lock(fLock);
	fWindows.push_back(window);
}

void
HeadlessBackend::Remove(HeadlessWindow* window)
{
	std::lock_guard<std::mutex> lock(fLock);
	fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
}

void
HeadlessBackend::Changed()
{
	{
		// The empty locked block matters: a searcher that has just found nothing holds the lock
		// until it sleeps, so the notification cannot slip in between.
		std::lock_guard<std::mutex> lock(fLock);
	}
	fChanged.notify_all();
}

void
HeadlessBackend::SetClipboard(const std::string& text)
{
	std::lock_guard<std::mutex> lock(fLock);
	fClipboard = text;
}

std::string
HeadlessBackend::Clipboard()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fClipboard;
}
