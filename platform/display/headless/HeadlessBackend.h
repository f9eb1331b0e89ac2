// The off-screen backend: windows exist only as their backing stores. Tests
// find windows here (WaitForWindow) and drive them through HeadlessWindow.
// Its screen is 1024 x 768 device pixels; its scale follows GDK_SCALE and
// GDK_DPI_SCALE (there is no Xft.dpi) until a test sets another.
#ifndef _HEADLESS_BACKEND_H
#define _HEADLESS_BACKEND_H

#include <DisplayBackend.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class HeadlessWindow;

class HeadlessBackend : public DisplayBackend {
public:
	HeadlessBackend();

	// The process's headless backend, or NULL when X11 runs.
	static HeadlessBackend* Get();

	const char* Name() const override { return "headless"; }
	DisplayWindow* CreateWindow(const DisplayWindowOptions& options) override;
	BRect ScreenFrame() const override;
	// Nobody answers its windows, unless a test says it does: until then
	// alerts are answered on standard error.
	bool Attended() const override { return fAttended; }
	void SetAttended(bool attended) { fAttended = attended; }
	DisplayScale Scale() const override;
	// For tests: the windows created from now on have this scale.
	void SetScale(const DisplayScale& scale);

	// Waits until a shown window matches (NULL after the timeout).
	HeadlessWindow* WaitForWindow(const std::function<bool(HeadlessWindow*)>& match,
		bigtime_t timeout);
	HeadlessWindow* WaitForWindow(const char* title, bigtime_t timeout);
	HeadlessWindow* WaitForPopup(bigtime_t timeout);

	// HeadlessWindow's own use.
	void Add(HeadlessWindow* window);
	void Remove(HeadlessWindow* window);
	void Changed();
	void SetClipboard(const std::string& text);
	std::string Clipboard();

private:
	std::atomic<bool> fAttended{false};
	mutable std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<HeadlessWindow*> fWindows;
	std::string fClipboard;
	DisplayScale fScale;
};

#endif
