// Feeds any bytes to the readers of a provider's JSON answers and of the
// browser's redirect request. Besides crashes and leaks, it traps when an
// answer counted as read lacks what that promises: a token answer with
// neither token nor error, an expiry out of range, endpoints left empty, a
// redirect whose path does not start with "/".
#include <OAuthJson.h>
#include <RedirectQuery.h>

#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string bytes((const char*)data, size);
	OAuthTokenAnswer answer;
	if (OAuthJson::ParseTokenAnswer(bytes, &answer)
		&& ((answer.accessToken.empty() && answer.error.empty()) || answer.expiresIn < 0
			|| answer.expiresIn > 366 * 86400))
		__builtin_trap();
	OAuthEndpoints endpoints;
	if (OAuthJson::ParseEndpoints(bytes, &endpoints)
		&& (endpoints.authorization.empty() || endpoints.token.empty()))
		__builtin_trap();
	RedirectQuery query;
	if (query.Parse(bytes) && (query.Path().empty() || query.Path()[0] != '/'))
		__builtin_trap();
	return 0;
}
