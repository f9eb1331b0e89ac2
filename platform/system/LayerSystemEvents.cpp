/*
 * Turns GLib callbacks about sleep and the network into messages for a BMessenger target. The
 * constructor starts a thread and blocks until Run has made its subscriptions; Run then stays in
 * its main loop, where the callbacks arrive. Each passes a filter before Tell posts anything:
 * resumeCallback checks the sender and the argument, NoteNetwork whether the state changed. The
 * destructor ends the loop and joins the thread before it frees the Watch, because Run and the
 * callbacks use it through a plain pointer.
 */
#include "LayerSystemEvents.h"

#include <Message.h>

#include <gio/gio.h>

#include <future>
#include <string>

// The context comes before the loop because members are initialised in this order. login1 needs no
// lock: the callbacks that read and write it run in the loop's thread.
struct LayerSystemEvents::Watch {
	GMainContext* context = g_main_context_new();
	GMainLoop* loop = g_main_loop_new(context, FALSE);
	std::promise<void> started;
	// The unique name that owns org.freedesktop.login1 now; only its
	// signals count (anyone on the bus may send one of that name).
	std::string login1;

	static void resumeCallback(GDBusConnection*, const gchar*, const gchar*, const gchar*,
		const gchar*, GVariant* parameters, gpointer data);
	static void ownerCallback(GDBusConnection*, const gchar*, const gchar* owner, gpointer data);
	static void noOwnerCallback(GDBusConnection*, const gchar*, gpointer data);
	static void networkCallback(GNetworkMonitor*, gboolean available, gpointer data);
};

LayerSystemEvents::LayerSystemEvents(const BMessenger& target)
	: fTarget(target),
	  fNetwork(true),
	  fWatch(new Watch)
{
	std::future<void> started = fWatch->started.get_future();
	fThread = std::thread(&LayerSystemEvents::Run, this);
	started.wait();
}

LayerSystemEvents::~LayerSystemEvents()
{
	// Queued in the loop's own context, so a quit asked for before g_main_loop_run has begun is
	// not lost.
	g_main_context_invoke(
		fWatch->context,
		[](gpointer loop) -> gboolean {
			g_main_loop_quit(static_cast<GMainLoop*>(loop));
			return G_SOURCE_REMOVE;
		},
		fWatch->loop);
	fThread.join();
	g_main_loop_unref(fWatch->loop);
	g_main_context_unref(fWatch->context);
	delete fWatch;
}

// logind sends PrepareForSleep(true) before the sleep and (false) after it.
void
LayerSystemEvents::Watch::resumeCallback(GDBusConnection*, const gchar* sender, const gchar*,
	const gchar*, const gchar*, GVariant* parameters, gpointer data)
{
	LayerSystemEvents* events = static_cast<LayerSystemEvents*>(data);
	if (sender == NULL || events->fWatch->login1 != sender)
		return;
	// Starts as TRUE so that a signal with arguments of another type counts as no resume.
	gboolean sleeping = TRUE;
	if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
		g_variant_get(parameters, "(b)", &sleeping);
	if (!sleeping)
		events->Tell(kResumed);
}

void
LayerSystemEvents::Watch::ownerCallback(GDBusConnection*, const gchar*, const gchar* owner,
	gpointer data)
{
	static_cast<LayerSystemEvents*>(data)->fWatch->login1 = owner;
}

void
LayerSystemEvents::Watch::noOwnerCallback(GDBusConnection*, const gchar*, gpointer data)
{
	static_cast<LayerSystemEvents*>(data)->fWatch->login1.clear();
}

// The monitor tells every change of the routes; only a change of the
// network's presence is an event.
void
LayerSystemEvents::Watch::networkCallback(GNetworkMonitor*, gboolean available, gpointer data)
{
	static_cast<LayerSystemEvents*>(data)->NoteNetwork(available);
}

void
LayerSystemEvents::NoteNetwork(bool available)
{
	// exchange stores the new state and returns the old one in a single step: true after true
	// tells nothing, false after true tells kNetworkGone.
	if (fNetwork.exchange(available) != available)
		Tell(available ? kNetworkBack : kNetworkGone);
}

void
LayerSystemEvents::Tell(Event event)
{
	BMessage message(kMessage);
	message.AddInt32("event", event);
	fTarget.SendMessage(&message);
}

void
LayerSystemEvents::Run()
{
	g_main_context_push_thread_default(fWatch->context);
	// Signals of the bus and of the monitor come in the context that is the
	// thread's default when they are made.
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, NULL, NULL);
	guint subscription = 0, ownerWatch = 0;
	if (bus != NULL) {
		ownerWatch = g_bus_watch_name_on_connection(bus, "org.freedesktop.login1",
			G_BUS_NAME_WATCHER_FLAGS_NONE, Watch::ownerCallback, Watch::noOwnerCallback, this,
			NULL);
		// The subscription names no sender, so resumeCallback has to compare it with login1.
		subscription = g_dbus_connection_signal_subscribe(bus, NULL,
			"org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1", NULL,
			G_DBUS_SIGNAL_FLAGS_NONE, Watch::resumeCallback, this, NULL);
	}
	GNetworkMonitor* monitor = g_network_monitor_get_default();
	// Stored directly, not through NoteNetwork, so the state found at the start is not told as an
	// event.
	fNetwork = g_network_monitor_get_network_available(monitor);
	gulong handler =
		g_signal_connect(monitor, "network-changed", G_CALLBACK(Watch::networkCallback), this);
	fWatch->started.set_value();

	g_main_loop_run(fWatch->loop);

	g_signal_handler_disconnect(monitor, handler);
	if (bus != NULL) {
		g_dbus_connection_signal_unsubscribe(bus, subscription);
		g_bus_unwatch_name(ownerWatch);
		g_object_unref(bus);
	}
	g_main_context_pop_thread_default(fWatch->context);
}
