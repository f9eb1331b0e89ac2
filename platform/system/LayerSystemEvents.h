// Layer extension (the original API has no such events): LayerSystemEvents
// tells a target when the system has resumed from sleep and when the
// network goes or comes back, the moments a program that keeps connections
// to servers must reconnect or hold back.
//
// Resume is logind's PrepareForSleep signal with false, from
// org.freedesktop.login1 on the system bus; the network is GIO's network
// monitor (the kernel's routes over netlink, or NetworkManager where it
// runs). Each event is a kMessage message with an int32 "event" (an Event)
// posted to the target. The events are watched in a thread of their own
// with a GLib main context of its own (the program has no GLib main loop).
// Without a system bus no resume is told; without a network monitor the
// network counts as there, always. Keep one for the whole run: GIO's
// monitor is one per process and tells the context it was first made in.
#ifndef _LAYER_SYSTEM_EVENTS_H
#define _LAYER_SYSTEM_EVENTS_H

#include <Messenger.h>
#include <SupportDefs.h>

#include <atomic>
#include <thread>

class LayerSystemEvents {
public:
	static constexpr uint32 kMessage = 'Lsys';
	enum Event { kResumed = 1, kNetworkBack = 2, kNetworkGone = 3 };

	// Watches from now on; the network's state is read before it returns.
	explicit LayerSystemEvents(const BMessenger& target);
	~LayerSystemEvents();

	// Whether the network monitor reports a network now.
	bool networkAvailable() const { return fNetwork; }

private:
	struct Watch;
	void Run();
	void Tell(Event event);
	void NoteNetwork(bool available);

	BMessenger fTarget;
	std::atomic<bool> fNetwork;
	Watch* fWatch;
	std::thread fThread;
};

#endif
