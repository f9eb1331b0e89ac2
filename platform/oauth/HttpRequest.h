// One HTTPS request to an OAuth2 provider, made with libcurl: HTTPS only
// (also for redirects), the system's trust store or the file SSL_CERT_FILE
// names, at most kTimeoutSeconds and an answer of at most kMaxAnswer bytes.
#ifndef _HTTP_REQUEST_H
#define _HTTP_REQUEST_H

#include <string>
#include <utility>
#include <vector>

struct HttpAnswer {
	long status = 0;  // the HTTP status code
	std::string body;
};

class HttpRequest {
public:
	typedef std::vector<std::pair<std::string, std::string>> Fields;

	static constexpr size_t kMaxAnswer = 1 << 20;
	static constexpr long kTimeoutSeconds = 30;

	// True with the answer (of any status), false with ERROR saying why
	// none came.
	static bool Get(const std::string& url, HttpAnswer* answer, std::string* error);
	// POSTs FIELDS as application/x-www-form-urlencoded.
	static bool PostForm(const std::string& url, const Fields& fields, HttpAnswer* answer,
		std::string* error);

	// FIELDS as a form's body or a URL's query ("a=1&b=x%20y").
	static std::string Encode(const Fields& fields);
};

#endif  // _HTTP_REQUEST_H
