// Layer extension (the original API has no desktop notifications):
// LayerDesktopNotifier shows notifications through the desktop's notification
// service, org.freedesktop.Notifications on the session D-Bus.
//
// Show() only hands the notification to the notifier's own thread and
// returns at once: no caller ever waits on D-Bus, so a window may show one
// while it is locked. The thread runs a GLib main context of its own (the
// program has no GLib main loop) with one private connection to the bus,
// on which it both sends the notifications and receives the service's
// ActionInvoked signals (a service sends them only to the connection that
// asked; signals from any other peer of the bus, which could send the
// same, are ignored). Where the service sends an ActivationToken signal
// before ActionInvoked, the token goes with the action's message, so that
// the program the action starts may come to the front. Every call to the bus waits at most
// kTimeout. Without a session bus or without a service, nothing is shown and nothing waits: each
// notification is then given up after one quick failed try.
//
// Summary and body are plain text: bytes that are not UTF-8 become U+FFFD,
// and where the service reads markup in bodies, the body's "&", "<" and ">"
// are escaped so that it shows as given.
//
// Each notification carries a tag chosen by the caller; a later one with
// the same tag replaces the earlier one on the screen. A notification may
// offer one action: when the service offers actions, it shows the label,
// and the service's "invoked" signal sends the given message to the given
// target (a target that is gone does not get it). Close() withdraws the
// notification shown under a tag.
//
// While the desktop's icon theme does not know iconName (a program run
// from where it was built), the program's icon file from its resources
// goes with each notification as its image ("image-path").
//
// Keep one notifier for the whole run; it is safe to call from any thread.
#ifndef _LAYER_DESKTOP_NOTIFIER_H
#define _LAYER_DESKTOP_NOTIFIER_H

#include <Messenger.h>
#include <String.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class BMessage;

class LayerDesktopNotifier {
public:
	// appName goes with every notification; iconName is the program's icon
	// as the desktop's icon theme names it.
	LayerDesktopNotifier(const char* appName, const char* iconName);
	// Waits (at most about kTimeout) for the calls under way, then ends the
	// thread.
	~LayerDesktopNotifier();

	LayerDesktopNotifier(const LayerDesktopNotifier&) = delete;
	LayerDesktopNotifier& operator=(const LayerDesktopNotifier&) = delete;

	// What the notification tells the service besides its text (the
	// notification protocol's hints); an empty string is left out.
	struct Hints {
		std::string category;      // "email.arrived"
		std::string desktopEntry;  // the program's desktop file, without ".desktop"
		bool suppressSound;        // the program plays its own sound
	};

	// actionLabel NULL: no action; else target receives a copy of
	// actionMessage when the user chooses the action.
	void Show(uint32 tag, const char* summary, const char* body, const char* actionLabel = NULL,
		const BMessenger& target = BMessenger(), const BMessage* actionMessage = NULL,
		const Hints& hints = Hints());

	// Withdraws the notification last shown under tag, when it is still
	// there; returns at once, as Show() does.
	void Close(uint32 tag);

	// The string field that carries the service's activation token in the
	// action's message, when the service gave one.
	static constexpr const char* kActivationTokenField = "activation_token";

	// Waits until every notification handed over before has been shown or
	// given up; false when that took longer than limit.
	bool Sync(bigtime_t limit);

	static constexpr bigtime_t kTimeout = 3000000;  // microseconds

private:
	struct Request;
	struct Worker;

	void Hand(Request* request);
	void Finished();

	Worker* fWorker;  // lives on and is used by the notifier's thread only
	std::thread fThread;

	std::mutex fLock;
	std::condition_variable fIdle;
	int32 fOutstanding = 0;                          // handed over and not yet sent or given up
	std::deque<std::unique_ptr<Request>> fIncoming;  // not yet taken by the thread
};

#endif
