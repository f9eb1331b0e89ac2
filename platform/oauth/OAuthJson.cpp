#include "OAuthJson.h"

#include <json-glib/json-glib.h>

#include <memory>

namespace {

struct ParserDeleter {
	void operator()(JsonParser* parser) const { g_object_unref(parser); }
};
using Parser = std::unique_ptr<JsonParser, ParserDeleter>;

// The top-level object of JSON, or NULL; PARSER owns it.
JsonObject*
RootObject(const Parser& parser, const std::string& json)
{
	if (!json_parser_load_from_data(parser.get(), json.data(), (gssize)json.size(), NULL))
		return NULL;
	JsonNode* root = json_parser_get_root(parser.get());
	return root != NULL && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : NULL;
}

// A member's text; empty when it is missing or not a string.
std::string
StringMember(JsonObject* object, const char* name)
{
	JsonNode* node = json_object_get_member(object, name);
	if (node == NULL || !JSON_NODE_HOLDS_VALUE(node)
		|| json_node_get_value_type(node) != G_TYPE_STRING)
		return std::string();
	return json_node_get_string(node);
}

// "expires_in" is a number of seconds; a few providers send it as text.
int64_t
SecondsMember(JsonObject* object, const char* name)
{
	JsonNode* node = json_object_get_member(object, name);
	if (node == NULL || !JSON_NODE_HOLDS_VALUE(node))
		return 0;
	GType type = json_node_get_value_type(node);
	int64_t seconds = 0;
	if (type == G_TYPE_INT64)
		seconds = json_node_get_int(node);
	else if (type == G_TYPE_STRING)
		seconds = g_ascii_strtoll(json_node_get_string(node), NULL, 10);
	// A year at most: more is a fault, and no sum with it may overflow.
	return seconds > 0 && seconds < 366 * 86400 ? seconds : 0;
}

}  // namespace

bool
OAuthJson::ParseEndpoints(const std::string& json, OAuthEndpoints* endpoints)
{
	Parser parser(json_parser_new());
	JsonObject* object = RootObject(parser, json);
	if (object == NULL)
		return false;
	endpoints->authorization = StringMember(object, "authorization_endpoint");
	endpoints->token = StringMember(object, "token_endpoint");
	return !endpoints->authorization.empty() && !endpoints->token.empty();
}

bool
OAuthJson::ParseTokenAnswer(const std::string& json, OAuthTokenAnswer* answer)
{
	Parser parser(json_parser_new());
	JsonObject* object = RootObject(parser, json);
	if (object == NULL)
		return false;
	answer->accessToken = StringMember(object, "access_token");
	answer->refreshToken = StringMember(object, "refresh_token");
	answer->expiresIn = SecondsMember(object, "expires_in");
	answer->error = StringMember(object, "error");
	answer->errorDescription = StringMember(object, "error_description");
	return !answer->accessToken.empty() || !answer->error.empty();
}
