#include "AppPort.h"

#include "AppSocket.h"
#include "LooperQueue.h"
#include "MessageDelivery.h"

#include <StorageDefs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A sender writes its message at once; one that says nothing for this long
// only holds a descriptor.
static const bigtime_t kConnectionTime = 5000000;
static const size_t kMaxConnections = 32;
// Out of descriptors with none of our own to give back: wait this long.
static const bigtime_t kAcceptBackOff = 200000;
// Accepting gives way to reading now and then under a flood.
static const int kAcceptsPerRound = 64;

AppPort::AppPort(const char* signature, const BMessenger& target)
	: fSignature(signature),
	  fTarget(target),
	  fInode(0),
	  fListenFd(-1),
	  fStopFd(-1),
	  fAcceptAfter(0)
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
		bigtime_t now = system_time();
		bool accepting = now >= fAcceptAfter;
		std::vector<struct pollfd> fds = {{fStopFd, POLLIN, 0},
			{accepting ? fListenFd : -1, POLLIN, 0}};
		for (const Connection& connection : fConnections)
			fds.push_back({connection.fd, POLLIN, 0});
		if (poll(fds.data(), fds.size(), PollTimeout(now)) < 0) {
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
		CloseExpired(system_time());
		if (fds[1].revents != 0 && !Accept())
			fAcceptAfter = system_time() + kAcceptBackOff;
	}
}

int
AppPort::PollTimeout(bigtime_t now) const
{
	bigtime_t until = B_INFINITE_TIMEOUT;
	if (now < fAcceptAfter)
		until = fAcceptAfter;
	if (!fConnections.empty())
		until = std::min(until, fConnections.front().opened + kConnectionTime);
	if (until == B_INFINITE_TIMEOUT)
		return -1;
	// Rounded up, so that the wait never ends just before the time.
	return (int)std::max<bigtime_t>(0, (until - now + 999) / 1000);
}

// Connections are kept in the order they were accepted.
void
AppPort::CloseExpired(bigtime_t now)
{
	while (!fConnections.empty() && now >= fConnections.front().opened + kConnectionTime)
		CloseOldest();
}

void
AppPort::CloseOldest()
{
	close(fConnections.front().fd);
	fConnections.erase(fConnections.begin());
}

// At most kMaxConnections, and at most half the descriptors the process
// may have: the rest of the program (a mail check's socket) keeps room.
static size_t
MaxConnections()
{
	struct rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
		return kMaxConnections;
	return std::clamp<size_t>(limit.rlim_cur / 2, 1, kMaxConnections);
}

bool
AppPort::Accept()
{
	for (int round = 0; round < kAcceptsPerRound; round++) {
		int fd = accept4(fListenFd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (fd < 0) {
			if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM)
				return true;  // the backlog is empty (or the peer gave up)
			if (fConnections.empty())
				return false;
			CloseOldest();
			continue;
		}
		uid_t peer = (uid_t)-1;
		if (!AppSocket::PeerIsUs(fd, &peer)) {
			fprintf(stderr,
				"%s: refused a message from user %d: only this user (%u) may send "
				"messages to it\n",
				fSignature.c_str(), (int)peer, (unsigned)geteuid());
			close(fd);
			continue;
		}
		if (fConnections.size() >= MaxConnections())
			CloseOldest();
		// A sender writes at once: its message is often there already, and
		// is served before later connections could push this one out.
		Connection connection{fd, system_time(), std::string()};
		if (Read(connection))
			fConnections.push_back(std::move(connection));
		else
			close(fd);
	}
	return true;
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
