#include "LayerConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Plain atomics: nothing here may need a destructor at exit, when check
// threads may still run.
std::atomic<bigtime_t> sConnectLimit { 20000000 };
std::atomic<bigtime_t> sReplyLimit { 60000000 };
std::atomic<bigtime_t> sWholeLimit { 600000000 };

const int kKeepIdle = 60;
const int kKeepInterval = 10;
const int kKeepCount = 3;

void
SetKeepalive(int socket)
{
	int on = 1;
	setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
	setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdle, sizeof kKeepIdle);
	setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepInterval, sizeof kKeepInterval);
	setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
}

}  // namespace

LayerConnection::Limits
LayerConnection::DefaultLimits()
{
	return { sConnectLimit.load(), sReplyLimit.load(), sWholeLimit.load() };
}

void
LayerConnection::SetDefaultLimits(const Limits& limits)
{
	sConnectLimit = limits.connect;
	sReplyLimit = limits.reply;
	sWholeLimit = limits.whole;
}

std::vector<const addrinfo*>
LayerConnection::connectOrder(const addrinfo* resolved)
{
	std::vector<const addrinfo*> first, other;
	for (const addrinfo* entry = resolved; entry != NULL; entry = entry->ai_next)
		(entry->ai_family == resolved->ai_family ? first : other).push_back(entry);
	std::vector<const addrinfo*> order;
	for (size_t i = 0; i < first.size() || i < other.size(); i++) {
		if (i < first.size())
			order.push_back(first[i]);
		if (i < other.size())
			order.push_back(other[i]);
	}
	return order;
}

LayerConnection::LayerConnection()
	: fSocket(-1),
	  fLimits(DefaultLimits()),
	  fDeadline(0),
	  fBufferStart(0)
{
}

LayerConnection::~LayerConnection()
{
	Close();
}

void
LayerConnection::SetLimits(const Limits& limits)
{
	fLimits = limits;
}

status_t
LayerConnection::Connect(const char* host, uint16 port)
{
	Close();
	fError = "";
	fDeadline = system_time() + fLimits.whole;

	addrinfo hints;
	std::memset(&hints, 0, sizeof hints);
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = AI_NUMERICSERV;
	char service[8];
	std::snprintf(service, sizeof service, "%u", (unsigned)port);
	addrinfo* resolved = NULL;
	int status = getaddrinfo(host, service, &hints, &resolved);
	if (status != 0 || resolved == NULL) {
		// What herror() used to say: the resolver's own text.
		std::fprintf(stderr, "%s: %s\n", host, gai_strerror(status));
		return Fail("RESOLVING HOST");
	}
	status_t result = B_ERROR;
	for (const addrinfo* address : connectOrder(resolved)) {
		result = TryAddress(address);
		if (result == B_OK || system_time() >= fDeadline)
			break;
	}
	freeaddrinfo(resolved);
	return result;
}

status_t
LayerConnection::TryAddress(const addrinfo* address)
{
	int socket = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (socket < 0)
		return Fail("CREATING SOCKET");
	fSocket = socket;
	if (connect(socket, address->ai_addr, address->ai_addrlen) != 0) {
		if (errno != EINPROGRESS) {
			int error = errno;
			Close();
			return FailWithErrno(error);
		}
		if (WaitFor(POLLOUT, fLimits.connect) != B_OK) {
			Close();
			return B_TIMED_OUT;
		}
		int error = 0;
		socklen_t length = sizeof error;
		getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
		if (error != 0) {
			Close();
			return FailWithErrno(error);
		}
	}
	SetKeepalive(socket);
	fError = "";
	return B_OK;
}

status_t
LayerConnection::Write(const void* bytes, size_t length)
{
	const char* data = static_cast<const char*>(bytes);
	while (length > 0) {
		if (fSocket < 0)
			return Fail("CONNECTION CLOSED BY SERVER");
		ssize_t sent = send(fSocket, data, length, MSG_NOSIGNAL);
		if (sent > 0) {
			data += sent;
			length -= sent;
		} else if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (WaitFor(POLLOUT, fLimits.reply) != B_OK)
				return B_TIMED_OUT;
		} else if (errno != EINTR) {
			return FailWithErrno(errno);
		}
	}
	return B_OK;
}

ssize_t
LayerConnection::Read(void* buffer, size_t size)
{
	if (fBufferStart < fBuffer.size()) {
		size_t count = std::min(size, fBuffer.size() - fBufferStart);
		std::memcpy(buffer, fBuffer.data() + fBufferStart, count);
		fBufferStart += count;
		return (ssize_t)count;
	}
	return Receive(buffer, size);
}

status_t
LayerConnection::ReadLine(BString* line, int32 limit)
{
	line->SetTo("");
	for (;;) {
		size_t end = fBuffer.find('\n', fBufferStart);
		size_t stop = end == std::string::npos ? fBuffer.size() : end;
		// One byte beyond the limit: it may be the CR of the line end.
		size_t room = (size_t)(limit + 1 - line->Length());
		line->Append(fBuffer.data() + fBufferStart, (int32)std::min(room, stop - fBufferStart));
		if (end != std::string::npos) {
			fBufferStart = end + 1;
			if (line->Length() > 0 && (*line)[line->Length() - 1] == '\r')
				line->Truncate(line->Length() - 1);
			if (line->Length() > limit)
				line->Truncate(limit);
			return B_OK;
		}
		fBuffer.clear();
		fBufferStart = 0;
		char chunk[16384];
		ssize_t received = Receive(chunk, sizeof chunk);
		if (received == 0)
			return Fail("CONNECTION CLOSED BY SERVER");
		if (received < 0)
			return B_ERROR;
		fBuffer.assign(chunk, received);
	}
}

void
LayerConnection::Close()
{
	if (fSocket >= 0)
		close(fSocket);
	fSocket = -1;
	fBuffer.clear();
	fBufferStart = 0;
}

ssize_t
LayerConnection::Receive(void* buffer, size_t size)
{
	for (;;) {
		if (fSocket < 0)
			return 0;
		ssize_t received = recv(fSocket, buffer, size, 0);
		if (received >= 0)
			return received;
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (WaitFor(POLLIN, fLimits.reply) != B_OK)
				return -1;
		} else if (errno != EINTR) {
			FailWithErrno(errno);
			return -1;
		}
	}
}

// Waits until the socket is ready for events, for at most limit and never
// past the deadline.
status_t
LayerConnection::WaitFor(short events, bigtime_t limit)
{
	bigtime_t now = system_time();
	bigtime_t end = std::min(now + limit, fDeadline);
	for (;;) {
		if (now >= end)
			return Fail("TIMED OUT", B_TIMED_OUT);
		pollfd wait = { fSocket, events, 0 };
		int timeout = (int)((end - now + 999) / 1000);
		int ready = poll(&wait, 1, timeout);
		if (ready > 0)
			return B_OK;
		if (ready < 0 && errno != EINTR)
			return FailWithErrno(errno);
		now = system_time();
	}
}

status_t
LayerConnection::Fail(const char* cause, status_t result)
{
	fError = cause;
	return result;
}

status_t
LayerConnection::FailWithErrno(int error)
{
	return Fail(std::strerror(error));
}
