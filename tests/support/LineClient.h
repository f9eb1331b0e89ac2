// A blocking line-based TCP client for talking to test servers directly
// (POP3 here), with a time limit on every wait.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelk::test {

class LineClient {
public:
	LineClient(const std::string& address, int port,
		std::chrono::milliseconds timeout = std::chrono::seconds(10))
		: fTimeout(timeout)
	{
		sockaddr_in peer{};
		peer.sin_family = AF_INET;
		peer.sin_port = htons(port);
		if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
			throw std::runtime_error("not an IPv4 address: " + address);
		fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (connect(fSocket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
			close(fSocket);
			throw std::runtime_error("cannot connect to " + address + ":" + std::to_string(port));
		}
	}

	~LineClient() { close(fSocket); }

	LineClient(const LineClient&) = delete;
	LineClient& operator=(const LineClient&) = delete;

	// Sends LINE followed by CRLF.
	void send(const std::string& line)
	{
		std::string data = line + "\r\n";
		for (size_t sent = 0; sent < data.size();) {
			ssize_t n = ::send(fSocket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
			if (n < 0 && errno != EINTR)
				throw std::runtime_error("send failed");
			sent += n > 0 ? n : 0;
		}
	}

	// The next line, without its line end; throws on time-out or close.
	std::string readLine()
	{
		for (;;) {
			size_t end = fBuffer.find('\n');
			if (end != std::string::npos) {
				std::string line = fBuffer.substr(0, end);
				fBuffer.erase(0, end + 1);
				if (!line.empty() && line.back() == '\r')
					line.pop_back();
				return line;
			}
			Fill();
		}
	}

	std::string command(const std::string& line)
	{
		send(line);
		return readLine();
	}

	// The lines of a POP3 multi-line reply up to the closing ".", unstuffed.
	std::vector<std::string> readMultiline()
	{
		std::vector<std::string> lines;
		for (std::string line; (line = readLine()) != ".";)
			lines.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
		return lines;
	}

private:
	void Fill()
	{
		pollfd wait{fSocket, POLLIN, 0};
		int ready = poll(&wait, 1, static_cast<int>(fTimeout.count()));
		if (ready == 0)
			throw std::runtime_error("no reply within the time limit");
		if (ready < 0)
			return;
		char chunk[4096];
		ssize_t n = recv(fSocket, chunk, sizeof chunk, 0);
		if (n == 0)
			throw std::runtime_error("connection closed by the server");
		if (n < 0 && errno != EINTR)
			throw std::runtime_error("recv failed");
		if (n > 0)
			fBuffer.append(chunk, n);
	}

	std::chrono::milliseconds fTimeout;
	int fSocket = -1;
	std::string fBuffer;
};

}  // namespace pelk::test
