// A loopback address of the test's own (127.80.0.N), so servers of tests
// that run at the same time can all listen on the port they would really use
// (110 for POP3). The reservation is a lock file held while the object lives;
// the lock goes with the process, even when it crashes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace pelk::test {

class LoopbackAddress {
public:
	// An address that no other test holds and where PORT is free. The search
	// starts at a place of its own for each process and each call, so that an
	// address another test has just let go, whose clients may still knock,
	// is not taken again at once.
	explicit LoopbackAddress(int port = 110)
	{
		static std::atomic<int> calls{0};
		int start = (int)(getpid() * 37 + calls++ * 11);
		for (int i = 0; i < 254; i++) {
			int n = 1 + (start + i) % 254;
			if (TryReserve("127.80.0." + std::to_string(n), port))
				return;
		}
		throw std::runtime_error("no free loopback address for port " + std::to_string(port));
	}

	// Exactly ADDRESS; throws when another test holds it or PORT is taken.
	LoopbackAddress(const std::string& address, int port)
	{
		if (!TryReserve(address, port))
			throw std::runtime_error(address + ":" + std::to_string(port) + " is in use");
	}

	~LoopbackAddress()
	{
		if (fLock >= 0)
			close(fLock);
	}

	LoopbackAddress(const LoopbackAddress&) = delete;
	LoopbackAddress& operator=(const LoopbackAddress&) = delete;

	const std::string& str() const { return fAddress; }

	// True when nothing is bound to ADDRESS:PORT right now.
	static bool PortFree(const std::string& address, int port)
	{
		sockaddr_in socketAddress{};
		socketAddress.sin_family = AF_INET;
		socketAddress.sin_port = htons(port);
		if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
			throw std::runtime_error("not an IPv4 address: " + address);
		int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		int on = 1;
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
		bool free =
			bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) == 0;
		close(fd);
		return free;
	}

private:
	bool TryReserve(const std::string& address, int port)
	{
		const char* folder = "/tmp/pelk-loopback";
		mkdir(folder, 01777);
		std::string path = std::string(folder) + "/" + address + ".lock";
		int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
		if (fd < 0)
			throw std::runtime_error("cannot open " + path);
		if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !PortFree(address, port)) {
			close(fd);
			return false;
		}
		fLock = fd;
		fAddress = address;
		return true;
	}

	int fLock = -1;
	std::string fAddress;
};

}  // namespace pelk::test
