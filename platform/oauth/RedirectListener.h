// The loopback redirect of a desktop program's sign-in (RFC 8252 7.3): a
// socket on 127.0.0.1, on a port the system chooses, that takes the one
// request the browser makes when the provider sends it back, then closes.
#ifndef _REDIRECT_LISTENER_H
#define _REDIRECT_LISTENER_H

#include <SupportDefs.h>

#include <atomic>
#include <string>

class RedirectListener {
public:
	RedirectListener() = default;
	~RedirectListener();

	RedirectListener(const RedirectListener&) = delete;
	RedirectListener& operator=(const RedirectListener&) = delete;

	// False with ERROR when no socket could be opened.
	bool Open(std::string* error);
	// "http://127.0.0.1:PORT/", the redirect_uri to send.
	std::string RedirectUri() const;

	// Waits at most TIMEOUT (microseconds), or until CANCEL turns true, for
	// the request, answers the browser with a short page and closes. True
	// with CODE when the request is to "/" and carries STATE and a code;
	// else false with ERROR (the provider's own error when it sent one).
	bool Wait(const std::string& state, bigtime_t timeout, const std::atomic<bool>& cancel,
		std::string* code, std::string* error);

private:
	bool ReadHead(int client, std::string* head) const;
	bool Check(const std::string& head, const std::string& state, std::string* code,
		std::string* error) const;
	void Close();

	int fSocket = -1;
	int fPort = 0;
};

#endif  // _REDIRECT_LISTENER_H
