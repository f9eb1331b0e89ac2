// A notification service of the test's own on the private session bus, for
// what dunst never does: sending an ActivationToken before ActionInvoked
// (notification protocol 1.3). It shows nothing; it keeps what it was sent
// and answers on a GLib main loop of its own thread.
#pragma once

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class StandInService {
public:
	struct Notified {
		guint32 id;
		std::string summary;
		std::string caller;  // the unique bus name of the client
	};

	StandInService()
	{
		fConnection = Connect();
		g_main_context_push_thread_default(fContext);
		GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
		static const GDBusInterfaceVTable table{OnCall, nullptr, nullptr, {}};
		fObject = g_dbus_connection_register_object(fConnection, kPath, node->interfaces[0], &table,
			this, nullptr, nullptr);
		g_dbus_node_info_unref(node);
		g_main_context_pop_thread_default(fContext);
		fThread = std::thread([this] {
			g_main_context_push_thread_default(fContext);
			g_main_loop_run(fLoop);
			g_main_context_pop_thread_default(fContext);
		});
		GVariant* owned = g_dbus_connection_call_sync(fConnection, "org.freedesktop.DBus",
			"/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
			g_variant_new("(su)", kName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
			G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
		guint32 answer = 0;
		if (owned != nullptr) {
			g_variant_get(owned, "(u)", &answer);
			g_variant_unref(owned);
		}
		if (answer != 1 /* primary owner */)
			throw std::runtime_error("the stand-in could not own the notification service's name");
	}

	~StandInService()
	{
		g_dbus_connection_unregister_object(fConnection, fObject);
		g_main_loop_quit(fLoop);
		fThread.join();
		g_dbus_connection_close_sync(fConnection, nullptr, nullptr);
		g_object_unref(fConnection);
		g_main_loop_unref(fLoop);
		g_main_context_unref(fContext);
	}

	StandInService(const StandInService&) = delete;
	StandInService& operator=(const StandInService&) = delete;

	// A connection of its own to the test's session bus, as any peer has.
	static GDBusConnection* Connect()
	{
		GError* error = nullptr;
		GDBusConnection* connection =
			g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
				(GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
					| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
				nullptr, nullptr, &error);
		if (connection == nullptr)
			throw std::runtime_error(std::string("no session bus: ") + error->message);
		return connection;
	}

	// The notifications shown so far, once there are at least count.
	std::vector<Notified> Shown(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait_for(lock, std::chrono::seconds(20), [&] { return fShown.size() >= count; });
		return fShown;
	}

	// The ids the client withdrew so far, once there are at least count.
	std::vector<guint32> Closed(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait_for(lock, std::chrono::seconds(20), [&] { return fClosed.size() >= count; });
		return fClosed;
	}

	// The user chooses the notification's "default" action; the service
	// first gives a token to activate with, when token is not empty.
	void Invoke(const Notified& shown, const std::string& token)
	{
		if (!token.empty())
			Emit(fConnection, shown, "ActivationToken", token);
		Emit(fConnection, shown, "ActionInvoked", "default");
		g_dbus_connection_flush_sync(fConnection, nullptr, nullptr);
	}

	// connection sends member (id, text) to the client that was shown.
	static void Emit(GDBusConnection* connection, const Notified& shown, const char* member,
		const std::string& text)
	{
		g_dbus_connection_emit_signal(connection, shown.caller.c_str(), kPath, kName, member,
			g_variant_new("(us)", shown.id, text.c_str()), nullptr);
	}

private:
	static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
		const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
	{
		StandInService* service = static_cast<StandInService*>(data);
		std::lock_guard<std::mutex> lock(service->fLock);
		if (g_strcmp0(method, "GetCapabilities") == 0) {
			const gchar* capabilities[] = {"actions", "body", nullptr};
			g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
		} else if (g_strcmp0(method, "Notify") == 0) {
			const gchar* summary = nullptr;
			guint32 replaces = 0;
			g_variant_get_child(parameters, 1, "u", &replaces);
			g_variant_get_child(parameters, 3, "&s", &summary);
			guint32 id = replaces != 0 ? replaces : ++service->fLastId;
			service->fShown.push_back({id, summary, sender});
			g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
		} else if (g_strcmp0(method, "CloseNotification") == 0) {
			guint32 id = 0;
			g_variant_get(parameters, "(u)", &id);
			service->fClosed.push_back(id);
			g_dbus_method_invocation_return_value(invocation, nullptr);
		} else {
			g_dbus_method_invocation_return_dbus_error(invocation,
				"org.freedesktop.DBus.Error.UnknownMethod", method);
		}
		service->fChanged.notify_all();
	}

	static constexpr const char* kName = "org.freedesktop.Notifications";
	static constexpr const char* kPath = "/org/freedesktop/Notifications";
	static constexpr const char* kIntrospection =
		"<node><interface name='org.freedesktop.Notifications'>"
		"<method name='GetCapabilities'><arg direction='out' type='as'/></method>"
		"<method name='Notify'><arg direction='in' type='s'/><arg direction='in' type='u'/>"
		"<arg direction='in' type='s'/><arg direction='in' type='s'/>"
		"<arg direction='in' type='s'/><arg direction='in' type='as'/>"
		"<arg direction='in' type='a{sv}'/><arg direction='in' type='i'/>"
		"<arg direction='out' type='u'/></method>"
		"<method name='CloseNotification'><arg direction='in' type='u'/></method>"
		"</interface></node>";

	GMainContext* fContext = g_main_context_new();
	GMainLoop* fLoop = g_main_loop_new(fContext, FALSE);
	GDBusConnection* fConnection = nullptr;
	guint fObject = 0;
	std::thread fThread;

	std::mutex fLock;
	std::condition_variable fChanged;
	guint32 fLastId = 0;
	std::vector<Notified> fShown;
	std::vector<guint32> fClosed;
};

}  // namespace
