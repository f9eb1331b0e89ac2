// How a notification travels (and a Close(), the same way): Show() copies it into a Request, queues
// it under the notifier's lock and wakes the notifier's GLib main context (g_main_context_invoke,
// which is safe from any thread). Everything else runs on the notifier's thread, in the Worker: the
// first request opens a private connection to the session bus (asynchronously, given up after
// kTimeout), asks the service for its capabilities (whether it shows actions), and then sends the
// queued notifications one at a time, so a mailbox's second notification already knows the id it
// replaces. Any failure of the bus or the service drops the connection and the queue; the next
// request tries afresh.
#include "LayerDesktopNotifier.h"

#include <AppResources.h>
#include <Message.h>

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kObjectPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
// The action a service invokes when the notification itself is clicked, too.
const char* const kActionKey = "default";
const gint kTimeoutMs = (gint)(LayerDesktopNotifier::kTimeout / 1000);

// Text as D-Bus carries it: bytes that are not UTF-8 become U+FFFD.
std::string
ValidText(const std::string& text)
{
	gchar* valid = g_utf8_make_valid(text.c_str(), (gssize)text.size());
	std::string result(valid);
	g_free(valid);
	return result;
}

// A body shown as it was given where the service reads markup in bodies.
std::string
BodyMarkupOf(const std::string& text)
{
	std::string escaped;
	for (char c : text) {
		switch (c) {
			case '&': escaped += "&amp;"; break;
			case '<': escaped += "&lt;"; break;
			case '>': escaped += "&gt;"; break;
			default: escaped += c;
		}
	}
	return escaped;
}

}  // namespace

struct LayerDesktopNotifier::Request {
	bool close;  // withdraw what tag shows instead of showing
	uint32 tag;
	std::string summary, body;
	std::string actionLabel;  // empty: no action
	BMessenger target;
	BMessage message;
	Hints hints;
};

struct LayerDesktopNotifier::Worker {
	Worker(LayerDesktopNotifier* owner, const char* appName, const char* iconName);
	~Worker();

	void Run();

	static gboolean Take(gpointer data);
	static gboolean Quit(gpointer data);
	static void OnConnected(GObject* source, GAsyncResult* result, gpointer data);
	static void OnServiceOwner(GDBusConnection* connection, const gchar* name, const gchar* owner,
		gpointer data);
	static void OnServiceGone(GDBusConnection* connection, const gchar* name, gpointer data);
	static gboolean OnConnectTimeout(gpointer data);
	static void OnCapabilities(GObject* source, GAsyncResult* result, gpointer data);
	static void OnNotified(GObject* source, GAsyncResult* result, gpointer data);
	static void OnWithdrawn(GObject* source, GAsyncResult* result, gpointer data);
	static void OnSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
		const gchar* interface, const gchar* member, GVariant* parameters, gpointer data);

	void Connect();
	void SendNext();
	void Notify();
	void Withdraw();
	void Remember(const Request& request, uint32 id);
	void Forget(uint32 id);
	void Invoke(uint32 id, const char* key);
	void GiveUp();
	void Disconnect();
	void MaybeQuit();

	// Goes one step forward as each asynchronous call is started or answered, in Connect(),
	// OnConnected() and OnCapabilities(); Disconnect() takes it back to the start. Notifications
	// are sent only in kReady.
	enum State { kDisconnected, kConnecting, kAsking, kReady };

	LayerDesktopNotifier* const owner;
	const std::string appName, iconName;
	const std::string imagePath;  // the "image-path" hint; empty: none
	GMainContext* const context;
	GMainLoop* const loop;

	State state = kDisconnected;
	GDBusConnection* connection = NULL;
	guint subscription = 0;
	guint serviceWatch = 0;
	std::string serviceOwner;  // the unique bus name that owns kService
	GCancellable* connecting = NULL;
	GSource* connectTimer = NULL;
	bool actions = false;     // the service shows actions
	bool bodyMarkup = false;  // and reads markup in bodies
	bool quitting = false;
	std::deque<std::unique_ptr<Request>> pending;
	// Set by SendNext() and emptied by OnNotified(); while it is set, no other notification is
	// sent.
	std::unique_ptr<Request> sending;  // the Notify call under way

	struct Action {
		BMessenger target;
		BMessage message;
	};
	std::map<uint32, uint32> idOfTag;
	std::map<uint32, Action> actionOfId;
	std::map<uint32, std::string> tokenOfId;  // activation tokens for the next action
};

// Whether the desktop's icon theme (hicolor, where a program installs its
// icons) or the older pixmaps folder has an icon of that name.
static bool
IconThemeKnows(const std::string& name)
{
	std::vector<std::filesystem::path> bases;
	const char* home = getenv("XDG_DATA_HOME");
	if (home != NULL && home[0] == '/')
		bases.push_back(home);
	else if (const char* user = getenv("HOME"))
		bases.push_back(std::filesystem::path(user) / ".local/share");
	const char* dirs = getenv("XDG_DATA_DIRS");
	std::string list = dirs != NULL && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
	for (size_t start = 0, end; start <= list.size(); start = end + 1) {
		end = std::min(list.find(':', start), list.size());
		if (end > start)
			bases.push_back(list.substr(start, end - start));
	}
	std::error_code error;
	for (const std::filesystem::path& base : bases) {
		if (std::filesystem::exists(base / "pixmaps" / (name + ".png"), error))
			return true;
		std::filesystem::directory_iterator sizes(base / "icons" / "hicolor", error), end;
		for (; !error && sizes != end; sizes.increment(error)) {
			for (const char* extension : {".png", ".svg"}) {
				if (std::filesystem::exists(sizes->path() / "apps" / (name + extension), error))
					return true;
			}
		}
	}
	return false;
}

// A program run before it is installed: its icon as a file, which the
// notification service then shows as the notification's image.
static std::string
BuiltIconFile(const std::string& iconName)
{
	const app_resources* resources = be_app_resources();
	if (resources == NULL || resources->built_icon_file == NULL || IconThemeKnows(iconName))
		return std::string();
	std::error_code error;
	return std::filesystem::exists(resources->built_icon_file, error) ? resources->built_icon_file
																	  : std::string();
}

LayerDesktopNotifier::Worker::Worker(LayerDesktopNotifier* owner, const char* appName,
	const char* iconName)
	: owner(owner),
	  appName(appName != NULL ? appName : ""),
	  iconName(iconName != NULL ? iconName : ""),
	  imagePath(BuiltIconFile(this->iconName)),
	  context(g_main_context_new()),
	  loop(g_main_loop_new(context, FALSE))
{
}

LayerDesktopNotifier::Worker::~Worker()
{
	g_main_loop_unref(loop);
	g_main_context_unref(context);
}

void
LayerDesktopNotifier::Worker::Run()
{
	// GLib delivers asynchronous results and D-Bus signals to the context that was the thread's
	// default when they were asked for. Without the push they would go to the global one, which
	// this loop does not run.
	g_main_context_push_thread_default(context);
	g_main_loop_run(loop);
	Disconnect();
	// Wake-ups still attached take what came after the quit.
	while (g_main_context_iteration(context, FALSE)) {}
	g_main_context_pop_thread_default(context);
}

// The requests handed over since the last call, in order.
gboolean
LayerDesktopNotifier::Worker::Take(gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	std::deque<std::unique_ptr<Request>> incoming;
	{
		std::lock_guard<std::mutex> guard(worker->owner->fLock);
		incoming.swap(worker->owner->fIncoming);
	}
	for (std::unique_ptr<Request>& request : incoming) {
		// Without a connection nothing of this notifier is on the screen.
		bool nothingShown = worker->state == kDisconnected && worker->pending.empty();
		if (worker->quitting || (request->close && nothingShown)) {
			worker->owner->Finished();
			continue;
		}
		worker->pending.push_back(std::move(request));
	}
	if (worker->pending.empty())
		return G_SOURCE_REMOVE;
	if (worker->state == kDisconnected)
		worker->Connect();
	else
		worker->SendNext();
	return G_SOURCE_REMOVE;
}

gboolean
LayerDesktopNotifier::Worker::Quit(gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	worker->quitting = true;
	// Only the waiting requests are counted off here; the one in sending is left to OnNotified().
	for (size_t i = 0; i < worker->pending.size(); i++)
		worker->owner->Finished();
	worker->pending.clear();
	// Cancelling does not end the attempt on the spot: OnConnected() still runs, with an error,
	// and reaches MaybeQuit() through GiveUp().
	if (worker->connecting != NULL)
		g_cancellable_cancel(worker->connecting);
	worker->MaybeQuit();
	return G_SOURCE_REMOVE;
}

void
LayerDesktopNotifier::Worker::Connect()
{
	GError* error = NULL;
	// Opened by address and not with g_bus_get(), whose connection is shared by the whole process
	// and so is not ours to close, as Disconnect() does with this one.
	gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, NULL, &error);
	if (address == NULL) {
		g_error_free(error);
		GiveUp();
		return;
	}
	state = kConnecting;
	connecting = g_cancellable_new();
	// Attached by hand, because g_timeout_add() would put the timer on the global default context.
	connectTimer = g_timeout_source_new(kTimeoutMs);
	g_source_set_callback(connectTimer, OnConnectTimeout, this, NULL);
	g_source_attach(connectTimer, context);
	g_dbus_connection_new_for_address(address,
		(GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
			| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
		NULL, connecting, OnConnected, this);
	g_free(address);
}

gboolean
LayerDesktopNotifier::Worker::OnConnectTimeout(gpointer data)
{
	// Frees nothing: the cancelled attempt still ends in OnConnected(), which releases the timer
	// and the cancellable.
	g_cancellable_cancel(static_cast<Worker*>(data)->connecting);
	return G_SOURCE_REMOVE;
}

void
LayerDesktopNotifier::Worker::OnConnected(GObject*, GAsyncResult* result, gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	g_source_destroy(worker->connectTimer);
	g_source_unref(worker->connectTimer);
	worker->connectTimer = NULL;
	g_clear_object(&worker->connecting);

	GError* error = NULL;
	worker->connection = g_dbus_connection_new_for_address_finish(result, &error);
	if (worker->connection == NULL) {
		g_error_free(error);
		worker->GiveUp();
		return;
	}
	// The service sends its signals to this connection only, but any peer
	// on the bus may send the same: only the service's own count.
	worker->serviceWatch = g_bus_watch_name_on_connection(worker->connection, kService,
		G_BUS_NAME_WATCHER_FLAGS_NONE, OnServiceOwner, OnServiceGone, worker, NULL);
	worker->subscription = g_dbus_connection_signal_subscribe(worker->connection, NULL, kInterface,
		NULL, kObjectPath, NULL, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, worker, NULL);
	worker->state = kAsking;
	g_dbus_connection_call(worker->connection, kService, kObjectPath, kInterface, "GetCapabilities",
		NULL, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, NULL, OnCapabilities,
		worker);
}

void
LayerDesktopNotifier::Worker::OnServiceOwner(GDBusConnection*, const gchar*, const gchar* owner,
	gpointer data)
{
	static_cast<Worker*>(data)->serviceOwner = owner;
}

void
LayerDesktopNotifier::Worker::OnServiceGone(GDBusConnection*, const gchar*, gpointer data)
{
	static_cast<Worker*>(data)->serviceOwner.clear();
}

void
LayerDesktopNotifier::Worker::OnCapabilities(GObject* source, GAsyncResult* result, gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
	if (reply == NULL) {
		g_error_free(error);
		worker->GiveUp();
		return;
	}
	GVariantIter* capabilities = NULL;
	const gchar* capability = NULL;
	worker->actions = false;
	worker->bodyMarkup = false;
	g_variant_get(reply, "(as)", &capabilities);
	while (g_variant_iter_loop(capabilities, "&s", &capability)) {
		if (g_strcmp0(capability, "actions") == 0)
			worker->actions = true;
		if (g_strcmp0(capability, "body-markup") == 0)
			worker->bodyMarkup = true;
	}
	g_variant_iter_free(capabilities);
	g_variant_unref(reply);
	worker->state = kReady;
	worker->SendNext();
	worker->MaybeQuit();
}

void
LayerDesktopNotifier::Worker::SendNext()
{
	if (state != kReady || sending != nullptr || pending.empty())
		return;
	if (g_dbus_connection_is_closed(connection)) {
		Disconnect();
		Connect();
		return;
	}
	sending = std::move(pending.front());
	pending.pop_front();
	if (sending->close)
		Withdraw();
	else
		Notify();
}

void
LayerDesktopNotifier::Worker::Notify()
{
	GVariantBuilder actionList;
	g_variant_builder_init(&actionList, G_VARIANT_TYPE("as"));
	if (actions && !sending->actionLabel.empty()) {
		g_variant_builder_add(&actionList, "s", kActionKey);
		g_variant_builder_add(&actionList, "s", ValidText(sending->actionLabel).c_str());
	}
	std::string body = ValidText(sending->body);
	if (bodyMarkup)
		body = BodyMarkupOf(body);
	GVariantBuilder hints;
	g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
	if (!imagePath.empty())
		g_variant_builder_add(&hints, "{sv}", "image-path",
			g_variant_new_string(imagePath.c_str()));
	const Hints& given = sending->hints;
	if (!given.category.empty())
		g_variant_builder_add(&hints, "{sv}", "category",
			g_variant_new_string(given.category.c_str()));
	if (!given.desktopEntry.empty())
		g_variant_builder_add(&hints, "{sv}", "desktop-entry",
			g_variant_new_string(given.desktopEntry.c_str()));
	if (given.suppressSound)
		g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
	auto replaced = idOfTag.find(sending->tag);
	GVariant* parameters = g_variant_new("(susssasa{sv}i)", appName.c_str(),
		replaced != idOfTag.end() ? replaced->second : 0u, iconName.c_str(),
		ValidText(sending->summary).c_str(), body.c_str(), &actionList, &hints, -1);
	g_dbus_connection_call(connection, kService, kObjectPath, kInterface, "Notify", parameters,
		G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, NULL, OnNotified, this);
}

void
LayerDesktopNotifier::Worker::OnNotified(GObject* source, GAsyncResult* result, gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	// Moved out first, so that sending is empty when SendNext() and MaybeQuit() look at it, while
	// the request lives on for Remember().
	std::unique_ptr<Request> request = std::move(worker->sending);
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
	worker->owner->Finished();
	if (reply == NULL) {
		g_error_free(error);
		worker->GiveUp();
		return;
	}
	guint32 id = 0;
	g_variant_get(reply, "(u)", &id);
	g_variant_unref(reply);
	worker->Remember(*request, id);
	worker->SendNext();
	worker->MaybeQuit();
}

// The service's answer to CloseNotification for an id it no longer shows is
// an error: only a closed connection counts, and the next send sees that.
void
LayerDesktopNotifier::Worker::Withdraw()
{
	auto shown = idOfTag.find(sending->tag);
	if (shown == idOfTag.end()) {
		sending.reset();
		owner->Finished();
		SendNext();
		MaybeQuit();
		return;
	}
	uint32 id = shown->second;
	Forget(id);
	g_dbus_connection_call(connection, kService, kObjectPath, kInterface, "CloseNotification",
		g_variant_new("(u)", id), NULL, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, NULL, OnWithdrawn,
		this);
}

void
LayerDesktopNotifier::Worker::OnWithdrawn(GObject* source, GAsyncResult* result, gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	worker->sending.reset();
	worker->owner->Finished();
	GError* error = NULL;
	GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
	if (reply != NULL)
		g_variant_unref(reply);
	else
		g_error_free(error);
	worker->SendNext();
	worker->MaybeQuit();
}

void
LayerDesktopNotifier::Worker::Remember(const Request& request, uint32 id)
{
	idOfTag[request.tag] = id;
	// A replaced notification usually keeps its id, so without the erase a click on one that has
	// no action would still send its predecessor's message.
	if (actions && !request.actionLabel.empty())
		actionOfId[id] = {request.target, request.message};
	else
		actionOfId.erase(id);
}

void
LayerDesktopNotifier::Worker::Forget(uint32 id)
{
	actionOfId.erase(id);
	tokenOfId.erase(id);
	for (auto entry = idOfTag.begin(); entry != idOfTag.end();) {
		if (entry->second == id)
			entry = idOfTag.erase(entry);
		else
			++entry;
	}
}

void
LayerDesktopNotifier::Worker::Invoke(uint32 id, const char* key)
{
	auto action = actionOfId.find(id);
	if (action == actionOfId.end() || g_strcmp0(key, kActionKey) != 0)
		return;
	BMessage copy(action->second.message);
	auto token = tokenOfId.find(id);
	if (token != tokenOfId.end()) {
		copy.AddString(kActivationTokenField, token->second.c_str());
		tokenOfId.erase(token);
	}
	action->second.target.SendMessage(&copy);
}

void
LayerDesktopNotifier::Worker::OnSignal(GDBusConnection*, const gchar* sender, const gchar*,
	const gchar*, const gchar* member, GVariant* parameters, gpointer data)
{
	Worker* worker = static_cast<Worker*>(data);
	if (worker->serviceOwner.empty() || g_strcmp0(sender, worker->serviceOwner.c_str()) != 0)
		return;
	guint32 id = 0;
	if (g_strcmp0(member, "ActionInvoked") == 0
		&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
		const gchar* key = NULL;
		g_variant_get(parameters, "(u&s)", &id, &key);
		worker->Invoke(id, key);
	} else if (g_strcmp0(member, "ActivationToken") == 0
		&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
		const gchar* token = NULL;
		g_variant_get(parameters, "(u&s)", &id, &token);
		if (worker->actionOfId.count(id) != 0)
			worker->tokenOfId[id] = token;
	} else if (g_strcmp0(member, "NotificationClosed") == 0
		&& g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
		guint32 reason = 0;
		g_variant_get(parameters, "(uu)", &id, &reason);
		worker->Forget(id);
	}
}

// No bus or no service: what waits is dropped, and the next notification
// tries again from the start.
void
LayerDesktopNotifier::Worker::GiveUp()
{
	// A request in sending needs no counting here: OnNotified() has moved it out and counted it
	// off before it calls this.
	for (size_t i = 0; i < pending.size(); i++)
		owner->Finished();
	pending.clear();
	Disconnect();
	MaybeQuit();
}

void
LayerDesktopNotifier::Worker::Disconnect()
{
	if (connection != NULL) {
		g_bus_unwatch_name(serviceWatch);
		g_dbus_connection_signal_unsubscribe(connection, subscription);
		g_dbus_connection_close(connection, NULL, NULL, NULL);
		g_clear_object(&connection);
	}
	subscription = 0;
	serviceWatch = 0;
	serviceOwner.clear();
	state = kDisconnected;
	actions = false;
	bodyMarkup = false;
	idOfTag.clear();
	actionOfId.clear();
	tokenOfId.clear();
}

void
LayerDesktopNotifier::Worker::MaybeQuit()
{
	// Each of these means that a D-Bus callback holding a pointer to this Worker is still to come.
	// The loop has to run until then, and the callbacks lead back here.
	bool calling = state == kConnecting || state == kAsking || sending != nullptr;
	if (quitting && !calling)
		g_main_loop_quit(loop);
}

LayerDesktopNotifier::LayerDesktopNotifier(const char* appName, const char* iconName)
	: fWorker(new Worker(this, appName, iconName))
{
	// Started in the body, when the members are built, because Run() uses fWorker at once.
	fThread = std::thread([this] { fWorker->Run(); });
}

LayerDesktopNotifier::~LayerDesktopNotifier()
{
	// The join must come before the delete, as Run() and its last callbacks use the Worker. It may
	// have to wait until a call under way is answered or times out.
	g_main_context_invoke(fWorker->context, Worker::Quit, fWorker);
	fThread.join();
	delete fWorker;
}

void
LayerDesktopNotifier::Show(uint32 tag, const char* summary, const char* body,
	const char* actionLabel, const BMessenger& target, const BMessage* actionMessage,
	const Hints& hints)
{
	Hand(new Request{false, tag, summary != NULL ? summary : "", body != NULL ? body : "",
		actionLabel != NULL ? actionLabel : "", target,
		actionMessage != NULL ? *actionMessage : BMessage(), hints});
}

void
LayerDesktopNotifier::Close(uint32 tag)
{
	Hand(new Request{true, tag, "", "", "", BMessenger(), BMessage(), Hints()});
}

void
LayerDesktopNotifier::Hand(Request* request)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fOutstanding++;
		fIncoming.emplace_back(request);
	}
	// Only a wake-up: the request itself travels under fLock.
	g_main_context_invoke(fWorker->context, Worker::Take, fWorker);
}

// True once no request is open, false when limit microseconds pass first. A request that was
// dropped or failed counts as done too, so true does not mean that it was shown.
bool
LayerDesktopNotifier::Sync(bigtime_t limit)
{
	std::unique_lock<std::mutex> lock(fLock);
	return fIdle.wait_for(lock, std::chrono::microseconds(limit),
		[this] { return fOutstanding == 0; });
}

// Has to be called once for each request that Show() counted, however it ends; a path that misses
// it leaves Sync() waiting to its limit.
void
LayerDesktopNotifier::Finished()
{
	std::lock_guard<std::mutex> guard(fLock);
	if (--fOutstanding == 0)
		fIdle.notify_all();
}
