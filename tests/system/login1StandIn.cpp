// The one stand-in of the system tests: it owns org.freedesktop.login1 on
// the system bus (a private one in the tests) and, for each line "true" or
// "false" on its standard input, emits logind's PrepareForSleep with that
// value, as logind does before a sleep and after the resume. It writes
// "ready" once it owns the name.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

int
main()
{
	GError* error = NULL;
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, NULL, &error);
	if (bus == NULL) {
		fprintf(stderr, "login1 stand-in: no system bus: %s\n", error->message);
		return 1;
	}
	GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus",
		"/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
		g_variant_new("(su)", "org.freedesktop.login1", 4u /* DO_NOT_QUEUE */),
		G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
	guint32 answer = 0;
	if (reply != NULL)
		g_variant_get(reply, "(u)", &answer);
	if (answer != 1 /* PRIMARY_OWNER */) {
		fprintf(stderr, "login1 stand-in: cannot own org.freedesktop.login1\n");
		return 1;
	}
	g_variant_unref(reply);
	printf("ready\n");
	fflush(stdout);

	char line[64];
	while (fgets(line, sizeof line, stdin) != NULL) {
		gboolean sleeping = strncmp(line, "true", 4) == 0;
		g_dbus_connection_emit_signal(bus, NULL, "/org/freedesktop/login1",
			"org.freedesktop.login1.Manager", "PrepareForSleep", g_variant_new("(b)", sleeping),
			NULL);
		g_dbus_connection_flush_sync(bus, NULL, NULL);
		printf("sent\n");
		fflush(stdout);
	}
	g_object_unref(bus);
	return 0;
}
