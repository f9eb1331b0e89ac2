/*
 * Splits the first line of a GET request into a decoded path and a map of parameters. Parse cuts
 * out the target, lets libcurl's URL parser take it apart behind a fixed loopback host, and has
 * Pairs split and decode the query. Parameter then looks names up in that map.
 */
#include "RedirectQuery.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct UrlDeleter {
	void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct TextDeleter {
	void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, TextDeleter>;

// The URL part as FLAGS ask; empty when there is none.
std::string
UrlPart(CURLU* url, CURLUPart part, unsigned int flags)
{
	char* text = NULL;
	if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
		return std::string();
	// The temporary frees curl's buffer at the end of this statement, after the returned string
	// has copied it.
	return CurlText(text).get();
}

// "a=1&b=%20" into its pairs; '+' is a space in a form's query.
std::map<std::string, std::string>
Pairs(const std::string& query)
{
	std::map<std::string, std::string> pairs;
	size_t start = 0;
	while (start <= query.size()) {
		size_t end = query.find('&', start);
		if (end == std::string::npos)
			end = query.size();
		std::string pair = query.substr(start, end - start);
		// This runs before the percent decoding, so "%2B" still comes out as a real plus sign.
		for (char& c : pair)
			if (c == '+')
				c = ' ';
		// Splitting precedes decoding for the same reason: "code=a%26b" stays one pair with the
		// value "a&b".
		size_t equals = pair.find('=');
		std::string name = pair.substr(0, equals);
		std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
		int length = 0;
		// The length is passed on so that a decoded zero byte does not cut the value short. Below,
		// emplace keeps the first of two equal names: "a=1&a=2" gives "1".
		CurlText decoded(curl_easy_unescape(NULL, value.c_str(), (int)value.size(), &length));
		if (!name.empty() && decoded)
			pairs.emplace(name, std::string(decoded.get(), length));
		start = end + 1;
	}
	return pairs;
}

}  // namespace

bool
RedirectQuery::Parse(const std::string& head)
{
	fPath.clear();
	fParameters.clear();
	size_t lineEnd = head.find("\r\n");
	if (head.compare(0, 4, "GET ") != 0 || lineEnd == std::string::npos)
		return false;
	// The last space before the line end closes the target. In "GET / HTTP/1.1" it is at 5, giving
	// "/"; in "GET /" it is the one at 3, which is refused.
	size_t targetEnd = head.rfind(' ', lineEnd);
	if (targetEnd <= 4)
		return false;
	std::string target = head.substr(4, targetEnd - 4);
	if (target.empty() || target[0] != '/')
		return false;
	std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
	if (!url
		|| curl_url_set(url.get(), CURLUPART_URL, ("http://127.0.0.1" + target).c_str(), 0)
			!= CURLUE_OK)
		return false;
	fPath = UrlPart(url.get(), CURLUPART_PATH, CURLU_URLDECODE);
	fParameters = Pairs(UrlPart(url.get(), CURLUPART_QUERY, 0));
	return !fPath.empty();
}

std::string
RedirectQuery::Parameter(const std::string& name) const
{
	auto found = fParameters.find(name);
	return found == fParameters.end() ? std::string() : found->second;
}
