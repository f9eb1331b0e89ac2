/*
 * Asks the desktop's online accounts service over D-Bus which mail accounts it has, and fetches
 * their access tokens or passwords. Each LayerOnlineAccounts method works on its own session bus
 * connection, sends one blocking request through the shared Call helper and drops the connection
 * on return; Find does this by way of List. Nothing is cached between calls, so an account struct
 * is a snapshot: its id leads back to the service's object, and its oauth2 flag picks the
 * interface that is asked for the secret.
 */
#include "LayerOnlineAccounts.h"

#include <gio/gio.h>

#include <memory>

namespace {

const char* const kService = "org.gnome.OnlineAccounts";
const char* const kRootPath = "/org/gnome/OnlineAccounts";
const char* const kAccountPath = "/org/gnome/OnlineAccounts/Accounts/";
const char* const kAccount = "org.gnome.OnlineAccounts.Account";
const char* const kMail = "org.gnome.OnlineAccounts.Mail";
const char* const kOAuth2 = "org.gnome.OnlineAccounts.OAuth2Based";
const char* const kPassword = "org.gnome.OnlineAccounts.PasswordBased";
// GDBus counts in milliseconds: 10000000 microseconds become 10000.
const gint kTimeoutMs = (gint)(LayerOnlineAccounts::kTimeout / 1000);

// The connection is private to one call, so it is closed as well as released. unique_ptr skips the
// deleter for a null pointer, which is what a failed Connect returns.
struct CloseConnection {
	void operator()(GDBusConnection* connection) const
	{
		g_dbus_connection_close_sync(connection, NULL, NULL);
		g_object_unref(connection);
	}
};
typedef std::unique_ptr<GDBusConnection, CloseConnection> Connection;

struct VariantUnref {
	void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
typedef std::unique_ptr<GVariant, VariantUnref> Variant;

// A connection of the call's own: a shared one would end the process when
// the bus goes away, and would outlive the call.
Connection
Connect(BString* error)
{
	// Both steps report into the same GError. The second runs only when the first gave an address,
	// so it is still unset there, and a null connection means that it is set.
	GError* failure = NULL;
	gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, NULL, &failure);
	GDBusConnection* connection = NULL;
	if (address != NULL) {
		// MESSAGE_BUS_CONNECTION makes GDBus register with the bus (its Hello call); without that
		// the bus would not route method calls to the service.
		connection = g_dbus_connection_new_for_address_sync(address,
			(GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
				| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
			NULL, NULL, &failure);
		g_free(address);
	}
	if (connection == NULL) {
		if (error != NULL)
			*error = failure->message;
		g_error_free(failure);
	}
	return Connection(connection);
}

// Returns null on failure, including a reply whose type is not replyType, so callers can unpack
// with that format unchecked. Floating parameters are consumed by the call.
Variant
Call(GDBusConnection* connection, const char* path, const char* interface, const char* method,
	GVariant* parameters, const char* replyType, BString* error)
{
	GError* failure = NULL;
	GVariant* reply = g_dbus_connection_call_sync(connection, kService, path, interface, method,
		parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, NULL, &failure);
	if (reply == NULL) {
		// Drops the "GDBus.Error:name:" prefix, leaving the service's own words for the user.
		if (failure->domain == G_DBUS_ERROR)
			g_dbus_error_strip_remote_error(failure);
		if (error != NULL)
			*error = failure->message;
		g_error_free(failure);
	}
	return Variant(reply);
}

BString
StringOf(GVariant* properties, const char* name)
{
	const char* text = NULL;
	if (properties == NULL || !g_variant_lookup(properties, name, "&s", &text))
		return BString();
	return BString(text);
}

// A missing or mistyped property reads as false. So an account without "MailDisabled" counts as
// having mail on, while one without "ImapSupported" is left out.
bool
BoolOf(GVariant* properties, const char* name)
{
	gboolean value = FALSE;
	return properties != NULL && g_variant_lookup(properties, name, "b", &value) && value;
}

// One object of GetManagedObjects: an account when it has mail on and IMAP.
bool
ReadAccount(GVariant* interfaces, LayerOnlineAccount* account)
{
	Variant properties(g_variant_lookup_value(interfaces, kAccount, G_VARIANT_TYPE_VARDICT));
	Variant mail(g_variant_lookup_value(interfaces, kMail, G_VARIANT_TYPE_VARDICT));
	if (!properties || !mail || BoolOf(properties.get(), "MailDisabled")
		|| !BoolOf(mail.get(), "ImapSupported"))
		return false;
	account->id = StringOf(properties.get(), "Id");
	account->identity = StringOf(properties.get(), "PresentationIdentity");
	account->providerName = StringOf(properties.get(), "ProviderName");
	account->imapHost = StringOf(mail.get(), "ImapHost");
	account->imapUserName = StringOf(mail.get(), "ImapUserName");
	account->imapUseSsl = BoolOf(mail.get(), "ImapUseSsl");
	account->imapUseTls = BoolOf(mail.get(), "ImapUseTls");
	// Only the presence of the interface matters here, so its type is not checked and its
	// properties are not read.
	Variant oauth2(g_variant_lookup_value(interfaces, kOAuth2, NULL));
	account->oauth2 = oauth2 != NULL;
	// The object path is built from the id, so an account without one could not be asked for
	// anything later.
	return !account->id.IsEmpty();
}

BString
PathOf(const LayerOnlineAccount& account)
{
	BString path(kAccountPath);
	path << account.id;
	return path;
}

}  // namespace

BString
LayerOnlineAccount::Label() const
{
	BString label(identity);
	label << " (" << providerName << ")";
	return label;
}

status_t
LayerOnlineAccounts::List(std::vector<LayerOnlineAccount>* accounts)
{
	accounts->clear();
	Connection connection = Connect(NULL);
	if (!connection)
		return B_NAME_NOT_FOUND;
	Variant reply = Call(connection.get(), kRootPath, "org.freedesktop.DBus.ObjectManager",
		"GetManagedObjects", NULL, "(a{oa{sa{sv}}})", NULL);
	if (!reply)
		return B_NAME_NOT_FOUND;
	GVariantIter* objects = NULL;
	g_variant_get(reply.get(), "(a{oa{sa{sv}}})", &objects);
	const char* path = NULL;
	GVariant* interfaces = NULL;
	// g_variant_iter_next hands over a new reference to interfaces at each step, released at the
	// end of the loop body; path is only borrowed.
	while (g_variant_iter_next(objects, "{&o@a{sa{sv}}}", &path, &interfaces)) {
		LayerOnlineAccount account;
		if (ReadAccount(interfaces, &account))
			accounts->push_back(account);
		g_variant_unref(interfaces);
	}
	g_variant_iter_free(objects);
	return B_OK;
}

status_t
LayerOnlineAccounts::Find(const char* id, LayerOnlineAccount* account)
{
	// Fetches the whole list for one id. The output account is written only on a match.
	std::vector<LayerOnlineAccount> accounts;
	status_t status = List(&accounts);
	if (status != B_OK)
		return status;
	for (const LayerOnlineAccount& each : accounts) {
		if (each.id == id) {
			*account = each;
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

status_t
LayerOnlineAccounts::GetSecret(const LayerOnlineAccount& account, BString* secret, BString* error)
{
	Connection connection = Connect(error);
	if (!connection)
		return B_ERROR;
	// Points into the reply's memory, so reply is declared outside the branches and must live
	// until the text is copied into secret.
	const char* text = NULL;
	Variant reply;
	if (account.oauth2) {
		reply =
			Call(connection.get(), PathOf(account), kOAuth2, "GetAccessToken", NULL, "(si)", error);
		// The token's second value, an integer, is skipped with NULL.
		if (reply)
			g_variant_get(reply.get(), "(&si)", &text, NULL);
	} else {
		reply = Call(connection.get(), PathOf(account), kPassword, "GetPassword",
			g_variant_new("(s)", "imap-password"), "(s)", error);
		if (reply)
			g_variant_get(reply.get(), "(&s)", &text);
	}
	if (!reply)
		return B_ERROR;
	*secret = text;
	return B_OK;
}

status_t
LayerOnlineAccounts::EnsureCredentials(const LayerOnlineAccount& account, BString* error)
{
	Connection connection = Connect(error);
	if (!connection)
		return B_ERROR;
	Variant reply =
		Call(connection.get(), PathOf(account), kAccount, "EnsureCredentials", NULL, "(i)", error);
	// The integer in the reply is not passed on; getting any reply counts as success.
	return reply ? B_OK : B_ERROR;
}
