#include "AppPort.h"

#include "AppSocket.h"
#include "LooperQueue.h"
#include "MessageDelivery.h"

#include <StorageDefs.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

AppPort::AppPort(const char* signature, const BMessenger& target)
	:
	fSignature(signature),
	fTarget(target),
	fInode(0),
	fListenFd(-1),
	fStopFd(-1)
{
}

AppPort::~AppPort()
{
	if (fThread.joinable()) {
		uint64 one = 1;
		[[maybe_unused]] ssize_t written = write(fStopFd, &one, sizeof one);
		fThread.join();
	}
	for (Connection& connection : fConnections)
		close(connection.fd);
	struct stat info;
	if (fListenFd >= 0) {
		if (stat(fPath.c_str(), &info) == 0 && info.st_ino == fInode)
			unlink(fPath.c_str());
		close(fListenFd);
	}
	if (fStopFd >= 0)
		close(fStopFd);
}

status_t
AppPort::Listen()
{
	status_t status = AppSocket::PathFor(fSignature.c_str(), &fPath, true);
	if (status != B_OK)
		return status;
	status = Bind(fPath);
	if (status == B_NAME_IN_USE) {
		if (AppSocket::Probe(fSignature.c_str()) != B_BAD_TEAM_ID)
			return B_ALREADY_RUNNING;
		// Left by an instance that died: nobody listens on it.
		unlink(fPath.c_str());
		status = Bind(fPath);
	}
	if (status != B_OK)
		return status;
	fStopFd = eventfd(0, EFD_CLOEXEC);
	if (fStopFd < 0)
		return status_for_errno(errno);
	fThread = std::thread(&AppPort::Serve, this);
	return B_OK;
}

status_t
AppPort::Bind(const std::string& path)
{
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return status_for_errno(errno);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, path.c_str());
	if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0) {
		int error = errno;
		close(fd);
		return error == EADDRINUSE ? B_NAME_IN_USE : status_for_errno(error);
	}
	struct stat info;
	if (chmod(path.c_str(), 0600) != 0 || stat(path.c_str(), &info) != 0 || listen(fd, 16) != 0) {
		int error = errno;
		unlink(path.c_str());
		close(fd);
		return status_for_errno(error);
	}
	fInode = info.st_ino;
	fListenFd = fd;
	return B_OK;
}

void
AppPort::Serve()
{
	for (;;) {
		std::vector<struct pollfd> fds = {{fStopFd, POLLIN, 0}, {fListenFd, POLLIN, 0}};
		for (const Connection& connection : fConnections)
			fds.push_back({connection.fd, POLLIN, 0});
		if (poll(fds.data(), fds.size(), -1) < 0) {
			if (errno == EINTR)
				continue;
			fprintf(stderr, "%s: waiting for messages failed: %s\n", fSignature.c_str(),
				strerror(errno));
			return;
		}
		if (fds[0].revents != 0)
			return;
		// Connections first: Accept() changes the list the fds were made from.
		std::vector<Connection> open;
		for (size_t i = 0; i < fConnections.size(); i++) {
			if (fds[2 + i].revents == 0 || Read(fConnections[i]))
				open.push_back(std::move(fConnections[i]));
			else
				close(fConnections[i].fd);
		}
		fConnections.swap(open);
		if (fds[1].revents != 0)
			Accept();
	}
}

void
AppPort::Accept()
{
	int fd = accept4(fListenFd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
	if (fd < 0)
		return;
	uid_t peer = (uid_t)-1;
	if (!AppSocket::PeerIsUs(fd, &peer)) {
		fprintf(stderr, "%s: refused a message from user %d: only this user (%u) may send "
			"messages to it\n", fSignature.c_str(), (int)peer, (unsigned)geteuid());
		close(fd);
		return;
	}
	fConnections.push_back(Connection{fd, std::string()});
}

bool
AppPort::Read(Connection& connection)
{
	char buffer[65536];
	ssize_t n = recv(connection.fd, buffer, sizeof buffer, 0);
	if (n < 0)
		return errno == EINTR || errno == EAGAIN;
	if (n == 0)
		return false;  // closed early (a probe, or a sender that gave up)
	connection.bytes.append(buffer, n);

	std::string& bytes = connection.bytes;
	if (bytes.size() < AppSocket::kHeaderSize)
		return true;
	uint32 size = 0;
	for (int i = 0; i < 4; i++)
		size |= (uint32)(unsigned char)bytes[4 + i] << (8 * i);
	if (bytes.compare(0, 4, "PlkP") != 0 || size > AppSocket::kMaxMessageSize) {
		fprintf(stderr, "%s: dropped a connection that sent no message\n", fSignature.c_str());
		return false;
	}
	if (bytes.size() < AppSocket::kHeaderSize + size)
		return true;
	status_t status = Deliver(bytes.substr(AppSocket::kHeaderSize, size));
	unsigned char answer[4];
	for (int i = 0; i < 4; i++)
		answer[i] = (unsigned char)((uint32)status >> (8 * i));
	[[maybe_unused]] ssize_t sent = send(connection.fd, answer, sizeof answer, MSG_NOSIGNAL);
	return false;
}

status_t
AppPort::Deliver(const std::string& flattened)
{
	auto message = std::make_unique<BMessage>();
	status_t status = message->Unflatten(flattened.data(), flattened.size());
	if (status != B_OK)
		return status;
	auto delivery = std::make_shared<BMessage::Delivery>();
	delivery->remote = true;
	message->_SetDelivery(std::move(delivery));
	return BLooper::Queue::PostTo(fTarget._LooperToken(), std::move(message),
		fTarget._HandlerToken());
}
