// Where the time of the keyring's big calls goes: the key store's own calls
// (SecretService, as the program makes them) beside the bare D-Bus calls
// they are made of, sent to the same gnome-keyring, in one run.
//
//   pelk-keyring-bench COUNT SINGLES
//
// 1. Saving: the key store's first save of COUNT new passwords (CreateItem
//    calls sent together); and SINGLES more CreateItem calls (of another
//    schema, never loaded), each sent only when the one before has
//    answered, into the default (file-backed) collection before and after
//    that save, and into the service's session collection (memory only):
//    what gnome-keyring itself takes for one item, the floor of a save.
// 2. Loading the COUNT entries: the key store's load (one SearchItems, one
//    GetSecrets, every item's attributes read with calls sent together),
//    then each of those calls alone, and COUNT Peer.Ping calls sent
//    together (the bus's round trips without any work of the keyring).
//
// Prints a table in milliseconds. Run inside tests/fixtures/with-keyring.sh.
#include <SecretService.h>

#include <OS.h>

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kSchema = "application.x-vnd.QRV-Pelk-bench";
// The items stored one by one: never among the ones loaded.
const char* const kSinglesSchema = "application.x-vnd.QRV-Pelk-bench-singles";
const char* const kService = "org.freedesktop.secrets";
const char* const kServicePath = "/org/freedesktop/secrets";

double
Since(bigtime_t start)
{
	return (system_time() - start) / 1000.0;
}

GVariant*
Call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
	GVariant* parameters)
{
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_sync(bus, kService, path, interface, method,
		parameters, NULL, G_DBUS_CALL_FLAGS_NONE, -1, NULL, &error);
	if (reply == NULL) {
		std::fprintf(stderr, "%s: %s\n", method, error->message);
		std::exit(1);
	}
	return reply;
}

// The calls of PATHS (METHOD of INTERFACE, with PARAMETERS made anew for
// each), each sent without waiting for the one before, at most as many
// outstanding as the key store has (the bus limits pending replies).
void
CallTogether(GDBusConnection* bus, const std::vector<std::string>& paths, const char* interface,
	const char* method, GVariant* (*parameters)())
{
	GMainContext* context = g_main_context_new();
	g_main_context_push_thread_default(context);
	size_t pending = 0;
	for (size_t sent = 0; sent < paths.size() || pending > 0;) {
		for (; sent < paths.size() && pending < SecretService::kWindow; sent++, pending++) {
			g_dbus_connection_call(
				bus, kService, paths[sent].c_str(), interface, method, parameters(), NULL,
				G_DBUS_CALL_FLAGS_NONE, -1, NULL,
				[](GObject* source, GAsyncResult* result, gpointer data) {
					GVariant* reply =
						g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, NULL);
					if (reply == NULL) {
						std::fprintf(stderr, "a call of the batch failed\n");
						std::exit(1);
					}
					g_variant_unref(reply);
					(*static_cast<size_t*>(data))--;
				},
				&pending);
		}
		g_main_context_iteration(context, TRUE);
	}
	g_main_context_pop_thread_default(context);
	g_main_context_unref(context);
}

GVariant*
SchemaAttributes(const char* schema, const std::string& user)
{
	GVariantBuilder attributes;
	g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
	g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema);
	if (!user.empty()) {
		g_variant_builder_add(&attributes, "{ss}", "host", "pop.example.com");
		g_variant_builder_add(&attributes, "{ss}", "user", user.c_str());
	}
	return g_variant_builder_end(&attributes);
}

// Milliseconds per item of COUNT CreateItem calls into COLLECTION, each
// waiting for the one before, their secrets sent in the clear (SESSION is a
// "plain" session).
double
CreateOneByOne(GDBusConnection* bus, const char* session, const char* collection,
	const std::string& prefix, int count)
{
	bigtime_t start = system_time();
	for (int i = 0; i < count; i++) {
		GVariantBuilder properties;
		g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
		g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label",
			g_variant_new_string("bench"));
		g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
			SchemaAttributes(kSinglesSchema, prefix + std::to_string(i)));
		std::string secret = "password-" + std::to_string(i);
		GVariant* value = g_variant_new("(o@ay@ays)", session,
			g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
			g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, secret.data(), secret.size(), 1),
			"text/plain");
		g_variant_unref(Call(bus, collection, "org.freedesktop.Secret.Collection", "CreateItem",
			g_variant_new("(a{sv}@(oayays)b)", &properties, value, TRUE)));
	}
	return Since(start) / count;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: %s COUNT SINGLES\n", argv[0]);
		return 2;
	}
	int count = std::atoi(argv[1]), singles = std::atoi(argv[2]);
	std::string failure;
	SecretService service(kSchema, NULL, [] {});
	if (!service.Connect(&failure) || !service.DefaultCollectionUsable(&failure)) {
		std::fprintf(stderr, "no keyring: %s\n", failure.c_str());
		return 1;
	}
	GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);

	SecretService::Entries entries;
	std::map<SecretService::Login, std::string> labels;
	for (int i = 0; i < count; i++) {
		SecretService::Login login{"pop.example.com", "user" + std::to_string(i)};
		entries[login] = "password-" + std::to_string(i);
		labels[login] = "Pelk password for " + login.second + "@" + login.first;
	}
	GVariant* opened = Call(bus, kServicePath, "org.freedesktop.Secret.Service", "OpenSession",
		g_variant_new("(sv)", "plain", g_variant_new_string("")));
	const char* session = NULL;
	g_variant_get(opened, "(v&o)", NULL, &session);
	const char* file = "/org/freedesktop/secrets/aliases/default";
	double oneAtStart = CreateOneByOne(bus, session, file, "start", singles);

	bigtime_t start = system_time();
	if (!service.Change(entries, labels, &failure)) {
		std::fprintf(stderr, "the save failed: %s\n", failure.c_str());
		return 1;
	}
	double save = Since(start);
	double oneAfter = CreateOneByOne(bus, session, file, "after", singles);

	SecretService::Entries found;
	start = system_time();
	if (!service.FindAll(&found, &failure)) {
		std::fprintf(stderr, "the load failed: %s\n", failure.c_str());
		return 1;
	}
	double load = Since(start);

	start = system_time();
	GVariant* searched = Call(bus, kServicePath, "org.freedesktop.Secret.Service", "SearchItems",
		g_variant_new("(@a{ss})", SchemaAttributes(kSchema, "")));
	double search = Since(start);
	GVariant* unlocked = g_variant_get_child_value(searched, 0);
	gsize items = 0;
	const gchar** itemPaths = g_variant_get_objv(unlocked, &items);
	std::vector<std::string> paths(itemPaths, itemPaths + items);
	g_free(itemPaths);
	start = system_time();
	g_variant_unref(Call(bus, kServicePath, "org.freedesktop.Secret.Service", "GetSecrets",
		g_variant_new("(@ao@o)", unlocked, g_variant_new_object_path(session))));
	double secrets = Since(start);
	start = system_time();
	CallTogether(bus, paths, "org.freedesktop.DBus.Properties", "Get",
		[] { return g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Attributes"); });
	double attributes = Since(start);
	start = system_time();
	CallTogether(bus, paths, "org.freedesktop.DBus.Peer", "Ping", [] { return (GVariant*)NULL; });
	double pings = Since(start);

	double oneMemory = CreateOneByOne(bus, session, "/org/freedesktop/secrets/collection/session",
		"memory", singles);

	std::printf("items in the keyring's default collection for the load: %zu (%zu read)\n",
		paths.size(), found.size());
	std::printf("%-62s %10s\n", "saving", "ms");
	std::printf("%-62s %10.1f\n", "key store: first save, all new (CreateItem sent together)",
		save);
	std::printf("%-62s %10.2f\n", "one CreateItem alone, into the file, before the save",
		oneAtStart);
	std::printf("%-62s %10.2f\n", "one CreateItem alone, into the file, after the save", oneAfter);
	std::printf("%-62s %10.2f\n", "one CreateItem alone, session collection in memory", oneMemory);
	// gnome-keyring writes the whole file at each item: its cost grows
	// with the items already there.
	std::printf("%-62s %10.1f\n", "  gnome-keyring's own floor for the save (COUNT items alone)",
		(oneAtStart + oneAfter) / 2 * count);
	std::printf("%-62s %10s\n", "loading", "ms");
	std::printf("%-62s %10.1f\n", "key store: load of every entry", load);
	std::printf("%-62s %10.1f\n", "  SearchItems alone", search);
	std::printf("%-62s %10.1f\n", "  GetSecrets of every item alone (plain session)", secrets);
	std::printf("%-62s %10.1f\n", "  every item's Attributes, sent together", attributes);
	std::printf("%-62s %10.1f\n", "  as many Peer.Ping, sent together (the bus alone)", pings);
	return 0;
}
