/*
 * Passes plain text to and from the desktop's clipboard through the window whose thread makes the
 * call. Both directions fail with B_ERROR when the calling thread runs no window.
 */
#include <Clipboard.h>

#include <DisplayWindow.h>
#include <OS.h>
#include <Window.h>

#include <string>

namespace {

// Another program owning the clipboard answers within this time, or never.
const bigtime_t kClipboardTimeout = 1000000;

DisplayWindow*
CallingWindowLayer()
{
	// The cast gives NULL both for a thread without a looper and for a looper that is not a
	// window.
	BWindow* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(NULL)));
	return window != NULL ? window->Layer() : NULL;
}

BClipboard sSystemClipboard("system");

}  // namespace

BClipboard* be_clipboard = &sSystemClipboard;

BClipboard::BClipboard(const char*)
{
}

status_t
BClipboard::SetText(const char* text, int32 length)
{
	DisplayWindow* layer = CallingWindowLayer();
	if (layer == NULL)
		return B_ERROR;
	layer->SetClipboardText(std::string(text, length));
	return B_OK;
}

status_t
BClipboard::GetText(BString* text)
{
	DisplayWindow* layer = CallingWindowLayer();
	std::string got;
	if (layer == NULL || !layer->GetClipboardText(&got, kClipboardTimeout))
		return B_ERROR;
	text->SetTo(got.data(), got.size());
	return B_OK;
}
