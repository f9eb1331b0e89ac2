/*
 * Sends one blocking GET or form POST through libcurl and gathers the answer in memory. Both kinds
 * of request meet in Perform(), which sets up a new handle for each call, so no connection or
 * cookie carries over to the next. libcurl passes the body piece by piece to Receive(), and the
 * Receiver they share tells Perform() when the answer grew too large.
 */
#include "HttpRequest.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

struct CurlDeleter {
	void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Receiver {
	std::string* body;
	bool tooLarge = false;
};

size_t
Receive(char* data, size_t size, size_t count, void* user)
{
	Receiver* receiver = static_cast<Receiver*>(user);
	size_t bytes = size * count;
	// Checked before appending, so the body never grows past the limit; an answer of exactly
	// 1048576 bytes still passes.
	if (receiver->body->size() + bytes > HttpRequest::kMaxAnswer) {
		receiver->tooLarge = true;
		return 0;  // ends the transfer
	}
	receiver->body->append(data, bytes);
	return bytes;
}

std::string
Escaped(const std::string& text)
{
	std::unique_ptr<char, decltype(&curl_free)> escaped(
		curl_easy_escape(NULL, text.c_str(), (int)text.size()), curl_free);
	return escaped ? escaped.get() : std::string();
}

bool
Perform(const std::string& url, const std::string* form, HttpAnswer* answer, std::string* error)
{
	static std::once_flag initialized;
	// libcurl's global setup runs once, even when several threads make their first request
	// together.
	std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
	std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
	if (!curl) {
		*error = "cannot start an HTTP request";
		return false;
	}
	CURL* c = curl.get();
	answer->body.clear();
	Receiver receiver{&answer->body};
	char message[CURL_ERROR_SIZE] = "";
	curl_easy_setopt(c, CURLOPT_URL, url.c_str());
	curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
	curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
	curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
	curl_easy_setopt(c, CURLOPT_TIMEOUT, HttpRequest::kTimeoutSeconds);
	// Timeouts then work without signals, which a program with several threads needs.
	curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
	curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiver);
	curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
	curl_easy_setopt(c, CURLOPT_USERAGENT, "Pelk");
	// libcurl reads its own bundle, not OpenSSL's SSL_CERT_FILE.
	if (const char* certificates = std::getenv("SSL_CERT_FILE"); certificates && *certificates)
		curl_easy_setopt(c, CURLOPT_CAINFO, certificates);
	// Setting the fields also turns the request into a POST. libcurl keeps only the pointer, so
	// the string must outlive curl_easy_perform().
	if (form != NULL)
		curl_easy_setopt(c, CURLOPT_POSTFIELDS, form->c_str());
	CURLcode result = curl_easy_perform(c);
	// Tested before the result: the aborted transfer also fails in libcurl, whose write error
	// would hide the real reason.
	if (receiver.tooLarge) {
		*error = "the answer of " + url + " is larger than 1 MB";
		return false;
	}
	if (result != CURLE_OK) {
		*error = url + ": " + (*message ? message : curl_easy_strerror(result));
		return false;
	}
	curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer->status);
	return true;
}

}  // namespace

bool
HttpRequest::Get(const std::string& url, HttpAnswer* answer, std::string* error)
{
	return Perform(url, NULL, answer, error);
}

bool
HttpRequest::PostForm(const std::string& url, const Fields& fields, HttpAnswer* answer,
	std::string* error)
{
	std::string form = Encode(fields);
	return Perform(url, &form, answer, error);
}

std::string
HttpRequest::Encode(const Fields& fields)
{
	std::string encoded;
	for (const auto& [name, value] : fields) {
		if (!encoded.empty())
			encoded += '&';
		encoded += Escaped(name) + "=" + Escaped(value);
	}
	return encoded;
}
