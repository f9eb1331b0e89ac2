/*
 * Takes one browser request on a loopback TCP socket and turns it into an authorization code or an
 * error text. Open must succeed first, since it fills in the port that RedirectUri prints. Wait
 * then polls the listening socket, accepts one client, closes the listener and passes the bytes
 * from ReadHead to Check, which parses them with RedirectQuery. An accepted client gets a page
 * through Answer whatever the verdict. An fSocket of -1 means nothing is listening, so another
 * Wait needs a new Open.
 */
#include "RedirectListener.h"

#include "RedirectQuery.h"

#include <OS.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How often a wait looks at its cancel flag.
const int kPollMilliseconds = 100;
// The browser sends its request at once; a peer that does not is no browser.
const bigtime_t kHeadTimeout = 5000000;
const size_t kMaxHead = 16384;

void
Answer(int client, bool signedIn, const std::string& error)
{
	std::string page = signedIn ? "Signed in to Pelk. You can close this page."
								: "Pelk could not sign in: " + error;
	std::string reply = std::string(signedIn ? "HTTP/1.1 200 OK" : "HTTP/1.1 400 Bad Request")
		+ "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
		+ std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
	// The sign-in's outcome does not hang on the page reaching the browser.
	(void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace

RedirectListener::~RedirectListener()
{
	Close();
}

bool
RedirectListener::Open(std::string* error)
{
	fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// The braces zero the port too, and binding to port 0 lets the system pick a free one;
	// getsockname writes the chosen port back into address.
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t size = sizeof address;
	if (fSocket < 0 || bind(fSocket, reinterpret_cast<sockaddr*>(&address), size) != 0
		|| listen(fSocket, 4) != 0
		|| getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
		*error = std::string("cannot listen on 127.0.0.1 for the browser: ") + strerror(errno);
		// The message is built before this call because close() may change errno.
		Close();
		return false;
	}
	fPort = ntohs(address.sin_port);
	return true;
}

std::string
RedirectListener::RedirectUri() const
{
	return "http://127.0.0.1:" + std::to_string(fPort) + "/";
}

bool
RedirectListener::Wait(const std::string& state, bigtime_t timeout, const std::atomic<bool>& cancel,
	std::string* code, std::string* error)
{
	bigtime_t deadline = system_time() + timeout;
	pollfd waiting = {fSocket, POLLIN, 0};
	// Waiting in short slices lets a cancel be noticed within about 100 ms, however long the
	// timeout is.
	while (poll(&waiting, 1, kPollMilliseconds) <= 0) {
		if (cancel) {
			*error = "the sign-in was cancelled";
			Close();
			return false;
		}
		if (system_time() >= deadline) {
			*error = "the browser did not come back within " + std::to_string(timeout / 60000000)
				+ " minutes";
			Close();
			return false;
		}
	}
	int client = accept4(fSocket, NULL, NULL, SOCK_CLOEXEC);
	// One request: later ones find nothing listening.
	Close();
	if (client < 0) {
		*error = std::string("the browser's request was lost: ") + strerror(errno);
		return false;
	}
	std::string head;
	bool ok = false;
	if (!ReadHead(client, &head))
		*error = "the browser sent no complete request";
	else
		ok = Check(head, state, code, error);
	Answer(client, ok, *error);
	close(client);
	return ok;
}

bool
RedirectListener::ReadHead(int client, std::string* head) const
{
	// One deadline covers the whole read, so a peer that sends a byte now and then cannot stretch
	// it.
	bigtime_t deadline = system_time() + kHeadTimeout;
	char buffer[4096];
	// Only the request line matters, so reading stops at the first line end. The size is tested
	// before each read, so head can reach 16383 + 4096 bytes. A head that hits the limit without a
	// line end still returns true, and Parse then rejects it.
	while (head->find("\r\n") == std::string::npos && head->size() < kMaxHead) {
		pollfd reading = {client, POLLIN, 0};
		int left = (int)((deadline - system_time()) / 1000);
		if (left <= 0 || poll(&reading, 1, left) <= 0)
			return false;
		ssize_t got = recv(client, buffer, sizeof buffer, 0);
		if (got <= 0)
			return false;
		head->append(buffer, got);
	}
	return true;
}

bool
RedirectListener::Check(const std::string& head, const std::string& state, std::string* code,
	std::string* error) const
{
	RedirectQuery query;
	if (!query.Parse(head)) {
		*error = "the browser's request could not be read";
		return false;
	}
	if (query.Path() != "/") {
		*error = "the browser came back to another address (" + query.Path() + ")";
		return false;
	}
	// The state is compared before error or code is looked at, so an answer to some other request
	// can supply neither. A missing state reads as empty and differs from any non-empty one.
	if (query.Parameter("state") != state) {
		*error = "the answer does not belong to this sign-in (its state differs)";
		return false;
	}
	if (!query.Parameter("error").empty()) {
		std::string description = query.Parameter("error_description");
		*error = "the provider refused: "
			+ (description.empty() ? query.Parameter("error") : description);
		return false;
	}
	*code = query.Parameter("code");
	if (code->empty()) {
		*error = "the provider sent no authorization code";
		return false;
	}
	return true;
}

void
RedirectListener::Close()
{
	if (fSocket >= 0)
		close(fSocket);
	// The -1 makes a repeated call harmless: Wait closes the socket and the destructor calls this
	// again.
	fSocket = -1;
}
