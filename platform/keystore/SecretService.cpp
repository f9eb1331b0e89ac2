/*
 * Finds, stores and deletes an application's secrets by calling the desktop's Secret Service over
 * D-Bus. Connect must succeed first, because the other methods use its bus connection and the
 * session through which secrets are encoded and decoded. Single requests go through CallOne;
 * per-item work is gathered as Call records and sent by CallAll, which keeps a bounded number in
 * flight and reports progress through fAnswered. Reading goes from a search by attributes to item
 * paths, then to the secrets of those paths. Methods return false with a failure text, and the
 * cancellable can end their waits.
 */
#include "SecretService.h"

#include <memory>
#include <utility>

namespace {

const char* const kService = "org.freedesktop.secrets";
const char* const kServicePath = "/org/freedesktop/secrets";
const char* const kServiceInterface = "org.freedesktop.Secret.Service";
const char* const kItemInterface = "org.freedesktop.Secret.Item";
const char* const kProperties = "org.freedesktop.DBus.Properties";
// Where libsecret stores SECRET_COLLECTION_DEFAULT's items.
const char* const kDefaultCollection = "/org/freedesktop/secrets/aliases/default";

// Consumes the error, so it must not be used or freed afterwards.
std::string
TakeMessage(GError* error)
{
	std::string message = error->message;
	g_error_free(error);
	return message;
}

// An absent attribute reads as the empty string. The borrowed pointer is copied into the returned
// string, which therefore outlives the attributes.
std::string
Lookup(GVariant* attributes, const char* name)
{
	const char* value = NULL;
	return g_variant_lookup(attributes, name, "&s", &value) ? value : "";
}

}  // namespace

// One call of a batch: what to send, then what came back.
struct SecretService::Call {
	Call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
		const char* replyType)
		: path(path),
		  interface(interface),
		  method(method),
		  parameters(parameters),
		  replyType(replyType)
	{
	}

	std::string path;
	const char* interface;
	const char* method;
	GVariant* parameters;  // floating until sent
	const char* replyType;
	// Still null after the call has finished means that it failed, and failure then holds the
	// reason.
	std::unique_ptr<GVariant, decltype(&g_variant_unref)> reply{NULL, g_variant_unref};
	std::string failure;
	// Points to the counter local to CallAll, valid only while that method runs.
	size_t* pending = NULL;

	// Runs from CallAll's main loop, once for each call sent. The counter goes down for a failure
	// too, otherwise the loop would wait forever.
	static void Finished(GObject* source, GAsyncResult* result, gpointer data)
	{
		Call* call = static_cast<Call*>(data);
		GError* error = NULL;
		call->reply.reset(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
		if (call->reply == NULL)
			call->failure = TakeMessage(error);
		(*call->pending)--;
	}
};

SecretService::SecretService(const std::string& schema, GCancellable* cancellable,
	std::function<void()> answered)
	: fSchema(schema),
	  fCancellable(cancellable),
	  fAnswered(std::move(answered))
{
}

SecretService::~SecretService()
{
	if (fConnection == NULL)
		return;
	// Close only queues its message, so the flush is needed to get it out before our reference
	// goes. After a failed Connect the session may have no path, and Close then does nothing.
	fSession.Close(fConnection);
	g_dbus_connection_flush_sync(fConnection, NULL, NULL);
	g_object_unref(fConnection);
}

bool
SecretService::Connect(std::string* failure)
{
	GError* error = NULL;
	fConnection = g_bus_get_sync(G_BUS_TYPE_SESSION, fCancellable, &error);
	if (fConnection == NULL) {
		*failure = TakeMessage(error);
		return false;
	}
	return fSession.Open(fConnection, fCancellable, failure);
}

bool
SecretService::DefaultCollectionUsable(std::string* failure)
{
	GVariant* alias = CallOne(kServicePath, kServiceInterface, "ReadAlias",
		g_variant_new("(s)", "default"), "(o)", failure);
	if (alias == NULL)
		return false;
	const char* path = NULL;
	g_variant_get(alias, "(&o)", &path);
	std::string collection = path;
	g_variant_unref(alias);
	// The Secret Service answers the path "/" when no collection has the alias.
	if (collection == "/") {
		*failure = "the keyring has no default collection";
		return false;
	}
	GVariant* reply = CallOne(collection.c_str(), kProperties, "Get",
		g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)", failure);
	if (reply == NULL)
		return false;
	GVariant* locked = NULL;
	g_variant_get(reply, "(v)", &locked);
	// A value that is not a boolean counts as locked, so the store is not used on an answer that
	// cannot be understood.
	bool isLocked =
		!g_variant_is_of_type(locked, G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(locked);
	g_variant_unref(locked);
	g_variant_unref(reply);
	if (isLocked)
		*failure = "the keyring is locked";
	return !isLocked;
}

bool
SecretService::FindAll(Entries* found, std::string* failure)
{
	GVariant* reply = CallOne(kServicePath, kServiceInterface, "SearchItems",
		g_variant_new("(@a{ss})", Attributes(NULL)), "(aoao)", failure);
	if (reply == NULL)
		return false;
	// SearchItems answers two lists, unlocked items then locked ones; only the first is read. The
	// child holds its own reference and outlives the reply.
	GVariant* unlocked = g_variant_get_child_value(reply, 0);
	g_variant_unref(reply);
	std::map<std::string, std::string> secrets;
	bool read = Secrets(unlocked, &secrets, failure);
	std::vector<Call> calls;
	// The secrets come keyed by path only, so each item's attributes are fetched to learn which
	// login it belongs to.
	for (const auto& [path, secret] : secrets) {
		calls.push_back(
			{path, kProperties, "Get", g_variant_new("(ss)", kItemInterface, "Attributes"), "(v)"});
	}
	g_variant_unref(unlocked);
	if (!read || !CallAll(calls, failure))
		return false;
	for (Call& call : calls) {
		GVariant* attributes = NULL;
		g_variant_get(call.reply.get(), "(v)", &attributes);
		// Items sharing a host and user overwrite each other here; since the calls follow the
		// map's order, the one whose path sorts last stays.
		if (g_variant_is_of_type(attributes, G_VARIANT_TYPE("a{ss}")))
			(*found)[{Lookup(attributes, "host"), Lookup(attributes, "user")}] = secrets[call.path];
		g_variant_unref(attributes);
	}
	return true;
}

bool
SecretService::Find(const Login& login, std::string* secret, bool* exists, std::string* failure)
{
	std::vector<std::vector<std::string>> items;
	if (!Search({login}, &items, failure))
		return false;
	*exists = false;
	if (items[0].empty())
		return true;
	// Several items may match; only the first path the service lists is read.
	const char* first = items[0][0].c_str();
	// Sinking the floating reference keeps paths ours: Secrets packs it into a message, which
	// would otherwise take it over and leave the unref below without a reference to drop.
	GVariant* paths = g_variant_ref_sink(g_variant_new_objv(&first, 1));
	std::map<std::string, std::string> secrets;
	bool read = Secrets(paths, &secrets, failure);
	g_variant_unref(paths);
	// An item that was found but came back without a secret is no error: the method returns true
	// with exists still false.
	if (!read || secrets.empty())
		return read;
	*secret = secrets.begin()->second;
	*exists = true;
	return true;
}

// Deletions need the item paths, so these are searched first; then deletes and stores go out as
// one batch. The batch is not a transaction: when this returns false, some of the changes may
// already have been made.
bool
SecretService::Change(const Entries& changes, const std::map<Login, std::string>& labels,
	std::string* failure)
{
	std::vector<Login> removed;
	for (const auto& [login, password] : changes) {
		if (password.empty())
			removed.push_back(login);
	}
	std::vector<std::vector<std::string>> items;
	if (!Search(removed, &items, failure))
		return false;
	std::vector<Call> calls;
	for (const std::vector<std::string>& paths : items) {
		// A login can hold several items, and each is deleted, so none is left to be found later.
		for (const std::string& path : paths)
			calls.push_back({path, kItemInterface, "Delete", NULL, "(o)"});
	}
	for (const auto& [login, password] : changes) {
		if (!password.empty())
			calls.push_back(CreateItem(login, labels.at(login), password));
	}
	if (!CallAll(calls, failure))
		return false;
	for (Call& call : calls) {
		// A prompt is the collection asking to be unlocked: it cannot show.
		const char* prompt = NULL;
		// The prompt is the last value of either reply: index 0 in Delete's "(o)", index 1 in
		// CreateItem's "(oo)". The path "/" means that no prompt is needed.
		g_variant_get_child(call.reply.get(), g_variant_n_children(call.reply.get()) - 1, "&o",
			&prompt);
		if (std::string(prompt) != "/") {
			*failure = "the keyring is locked";
			return false;
		}
	}
	return true;
}

// A call storing PASSWORD for LOGIN in the default collection, replacing
// the item that holds it.
SecretService::Call
SecretService::CreateItem(const Login& login, const std::string& label,
	const std::string& password) const
{
	GVariantBuilder properties;
	g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
	g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label",
		g_variant_new_string(label.c_str()));
	g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
		Attributes(&login));
	// The final TRUE asks the service to replace an item with the same attributes instead of
	// adding a second one. The builder and the floating values are consumed by g_variant_new.
	return {kDefaultCollection, "org.freedesktop.Secret.Collection", "CreateItem",
		g_variant_new("(a{sv}@(oayays)b)", &properties, fSession.Encode(password), TRUE), "(oo)"};
}

// Sends every call without waiting for the one before, at most kWindow at a
// time, and waits for all the answers; false with the first failure.
bool
SecretService::CallAll(std::vector<Call>& calls, std::string* failure)
{
	// GDBus delivers an answer to the context that was the thread's default when the call was
	// sent. A context of our own lets this loop run the callbacks without dispatching unrelated
	// sources.
	GMainContext* context = g_main_context_new();
	g_main_context_push_thread_default(context);
	size_t pending = 0;
	// With 100 calls, 64 go out at once and the other 36 as answers make room. The loop goes on
	// after a failure until nothing is pending, because the callbacks write into calls and
	// pending; for the same reason calls must not be resized here.
	for (size_t sent = 0; sent < calls.size() || pending > 0;) {
		for (; sent < calls.size() && pending < kWindow; sent++, pending++) {
			Call& call = calls[sent];
			call.pending = &pending;
			g_dbus_connection_call(fConnection, kService, call.path.c_str(), call.interface,
				call.method, call.parameters, G_VARIANT_TYPE(call.replyType),
				G_DBUS_CALL_FLAGS_NONE, -1, fCancellable, Call::Finished, &call);
		}
		size_t waiting = pending;
		g_main_context_iteration(context, TRUE);
		// An iteration can pass without an answer, so progress is reported only when the count
		// fell, once even if several answers came in.
		if (pending < waiting)
			fAnswered();
	}
	g_main_context_pop_thread_default(context);
	g_main_context_unref(context);
	for (const Call& call : calls) {
		if (call.reply == NULL) {
			*failure = call.failure;
			return false;
		}
	}
	return true;
}

// The caller owns the reply and must unref it. Blocks the thread until the answer, GDBus's default
// timeout or cancellation.
GVariant*
SecretService::CallOne(const char* path, const char* interface, const char* method,
	GVariant* parameters, const char* replyType, std::string* failure)
{
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_sync(fConnection, kService, path, interface, method,
		parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, -1, fCancellable, &error);
	if (reply == NULL)
		*failure = TakeMessage(error);
	return reply;
}

// The schema's attributes, and LOGIN's when given: an a{ss}, floating.
GVariant*
SecretService::Attributes(const Login* login) const
{
	GVariantBuilder attributes;
	g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
	g_variant_builder_add(&attributes, "{ss}", "xdg:schema", fSchema.c_str());
	if (login != NULL) {
		g_variant_builder_add(&attributes, "{ss}", "host", login->first.c_str());
		g_variant_builder_add(&attributes, "{ss}", "user", login->second.c_str());
	}
	return g_variant_builder_end(&attributes);
}

// The unlocked items holding each of LOGINS, searched together.
bool
SecretService::Search(const std::vector<Login>& logins,
	std::vector<std::vector<std::string>>* items, std::string* failure)
{
	std::vector<Call> calls;
	for (const Login& login : logins) {
		calls.push_back({kServicePath, kServiceInterface, "SearchItems",
			g_variant_new("(@a{ss})", Attributes(&login)), "(aoao)"});
	}
	if (!CallAll(calls, failure))
		return false;
	// Gives one list per login, in the order of logins and empty where nothing matched; Find
	// relies on this when it reads items[0].
	items->clear();
	for (Call& call : calls) {
		GVariant* unlocked = g_variant_get_child_value(call.reply.get(), 0);
		gsize count = 0;
		const gchar** paths = g_variant_get_objv(unlocked, &count);
		items->emplace_back(paths, paths + count);
		// Only the array was allocated; the strings belong to unlocked, so they are copied before
		// it is released.
		g_free(paths);
		g_variant_unref(unlocked);
	}
	return true;
}

// The secrets of PATHS (an ao), by path, with one GetSecrets.
bool
SecretService::Secrets(GVariant* paths, std::map<std::string, std::string>* secrets,
	std::string* failure)
{
	// Without items there is nothing to ask, and secrets stays as it was.
	if (g_variant_n_children(paths) == 0)
		return true;
	GVariant* reply = CallOne(kServicePath, kServiceInterface, "GetSecrets",
		g_variant_new("(@ao@o)", paths, g_variant_new_object_path(fSession.Path().c_str())),
		"(a{o(oayays)})", failure);
	if (reply == NULL)
		return false;
	GVariant* found = g_variant_get_child_value(reply, 0);
	GVariantIter iter;
	const char* path = NULL;
	GVariant* value = NULL;
	bool read = true;
	g_variant_iter_init(&iter, found);
	// The first secret that cannot be decoded ends the loop, after its value has been released.
	// Entries read before it stay in the map, so callers must go by the return value.
	while (read && g_variant_iter_next(&iter, "{&o@(oayays)}", &path, &value)) {
		read = fSession.Decode(value, &(*secrets)[path]);
		g_variant_unref(value);
	}
	g_variant_unref(found);
	g_variant_unref(reply);
	if (!read)
		*failure = "a secret from the keyring could not be read";
	return read;
}
