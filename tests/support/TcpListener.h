// A listening TCP socket for a test server, on ADDRESS (IPv4 or IPv6) and
// PORT (0: any free one), from construction until destruction; throws
// when it cannot listen. The servers built on it decide how they accept
// and serve (ScriptedServer.h: one connection after another).
//
//   pelk::test::TcpListener listener("::1", 0);
//   ... connect to listener.port() ...
//   int client = listener.accept();
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace pelk::test {

class TcpListener {
public:
	TcpListener(const std::string& address, int port, int backlog = 16)
	{
		bool v6 = address.find(':') != std::string::npos;
		sockaddr_storage storage{};
		socklen_t length;
		if (v6) {
			auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
			a->sin6_family = AF_INET6;
			a->sin6_port = htons(port);
			inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
			length = sizeof *a;
		} else {
			auto* a = reinterpret_cast<sockaddr_in*>(&storage);
			a->sin_family = AF_INET;
			a->sin_port = htons(port);
			inet_pton(AF_INET, address.c_str(), &a->sin_addr);
			length = sizeof *a;
		}
		fSocket = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
		int on = 1;
		setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
		if (bind(fSocket, reinterpret_cast<sockaddr*>(&storage), length) != 0
			|| listen(fSocket, backlog) != 0) {
			close(fSocket);
			throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
		}
		getsockname(fSocket, reinterpret_cast<sockaddr*>(&storage), &length);
		fPort = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
						 : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
	}

	~TcpListener() { close(fSocket); }

	TcpListener(const TcpListener&) = delete;
	TcpListener& operator=(const TcpListener&) = delete;

	int fd() const { return fSocket; }
	// The port it listens on (the free one found for port 0).
	int port() const { return fPort; }
	// The next connection (blocking), or -1.
	int accept() const { return accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC); }

private:
	int fSocket = -1;
	int fPort = 0;
};

}  // namespace pelk::test
