/*
 * Finds another application of the same user by its signature and hands it one message over a Unix
 * socket. The signature becomes a socket path in a folder private to the user, and both ends
 * derive that path with the same code, so they meet without a registry. Sending runs in order:
 * path, connection, check of the peer's user, framed message, then a four-byte status as the
 * answer. One deadline is passed through all the steps, so a slow early step leaves less time for
 * the later ones.
 */
#include "AppSocket.h"

#include <FindDirectory.h>
#include <OS.h>
#include <Path.h>
#include <StorageDefs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Long enough for a slow application, short enough that a stopped one
// does not hang the sender.
static const bigtime_t kSendTime = 5000000;

static std::string
host_name()
{
	// A truncated name may come back without its ending zero; the array starts zeroed and its last
	// byte is not offered, so the string always ends.
	char name[256] = "";
	if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
		return "localhost";
	std::string host = name;
	std::replace(host.begin(), host.end(), '/', '_');
	return host;
}

// $XDG_RUNTIME_DIR/pelk, or without a runtime folder one of the user's own
// in the state folder, never a guessable shared path; the host's name keeps
// machines that share a home apart. create: make the state folder's part.
static status_t
port_folder(bool create, std::string* folder)
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	// A relative value is ignored, since the path would then depend on each process's working
	// directory.
	if (runtime != NULL && runtime[0] == '/') {
		*folder = std::string(runtime) + "/pelk";
		return B_OK;
	}
	BPath state;
	status_t status = find_directory(B_USER_STATE_DIRECTORY, &state, create);
	std::string pelk = std::string(state.Path() != NULL ? state.Path() : "") + "/pelk";
	// Makes the parent only, as mkdir adds one level at a time; the host's folder below it is made
	// in check_folder().
	if (status == B_OK && create && mkdir(pelk.c_str(), 0700) != 0 && errno != EEXIST)
		status = status_for_errno(errno);
	if (status != B_OK) {
		fprintf(stderr, "Cannot make the folder %s for messages between applications: %s\n",
			pelk.c_str(), strstatus(status));
		return status;
	}
	*folder = pelk + "/" + host_name();
	return B_OK;
}

static status_t
check_folder(const std::string& folder, bool create)
{
	if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
		fprintf(stderr, "Cannot make the folder %s for messages between applications: %s\n",
			folder.c_str(), strerror(errno));
		return status_for_errno(errno);
	}
	// lstat does not follow a symbolic link, so a link fails the folder test even when it points
	// to a good folder. Mode 0755 is refused (0755 & 077 is 055), 0700 passes. A folder that does
	// not exist gives the same status as a socket nobody listens on.
	struct stat info;
	if (lstat(folder.c_str(), &info) != 0)
		return errno == ENOENT ? B_BAD_TEAM_ID : status_for_errno(errno);
	if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
		fprintf(stderr,
			"%s is not a private folder of this user; messages between "
			"applications are off\n",
			folder.c_str());
		return B_PERMISSION_DENIED;
	}
	return B_OK;
}

status_t
AppSocket::PathFor(const char* signature, std::string* path, bool create)
{
	if (signature == NULL || signature[0] == '\0' || signature[0] == '.')
		return B_BAD_VALUE;
	std::string name;
	// "application/x-Foo" becomes "application_x-foo": a slash would name a subfolder, and
	// signatures that differ only in case share one socket.
	for (const char* c = signature; *c != '\0'; c++) {
		if (!isalnum((unsigned char)*c) && strchr("./+-_", *c) == NULL)
			return B_BAD_VALUE;
		name += *c == '/' ? '_' : (char)tolower((unsigned char)*c);
	}
	std::string folder;
	status_t status = port_folder(create, &folder);
	if (status != B_OK)
		return status;
	std::string socket = folder + "/" + name;
	// The path needs room for its ending zero too; the unchecked strcpy into sun_path, here and in
	// AppPort::Bind(), relies on this test.
	if (socket.size() >= sizeof(sockaddr_un::sun_path)) {
		if (create) {
			fprintf(stderr,
				"The socket %s is too long for a socket's address (%zu bytes, at "
				"most %zu): single launch is off for this run\n",
				socket.c_str(), socket.size(), sizeof(sockaddr_un::sun_path) - 1);
		}
		return B_NAME_TOO_LONG;
	}
	status = check_folder(folder, create);
	if (status != B_OK)
		return status;
	*path = socket;
	return B_OK;
}

bool
AppSocket::PeerIsUs(int socket, uid_t* peerUid)
{
	struct ucred credentials;
	socklen_t length = sizeof credentials;
	if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return false;
	*peerUid = credentials.uid;
	return credentials.uid == geteuid();
}

// Both of the socket's time limits end at the deadline.
static void
limit_until(int fd, bigtime_t deadline)
{
	// At least one microsecond, because a zero timeout means no limit at all. With 2500000 left,
	// the limit is 2 s and 500000 us.
	bigtime_t left = std::max<bigtime_t>(deadline - system_time(), 1);
	struct timeval timeout = {(time_t)(left / 1000000), (suseconds_t)(left % 1000000)};
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

// A connection waits while the application's backlog is full (it is
// stopped or hanging); the send time limit ends that wait.
status_t
AppSocket::Connect(const char* signature, int* result, bigtime_t deadline)
{
	std::string path;
	status_t status = PathFor(signature, &path, false);
	if (status != B_OK)
		return status;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return status_for_errno(errno);
	limit_until(fd, deadline);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, path.c_str());
	int connected;
	do
		connected = connect(fd, (struct sockaddr*)&address, sizeof address);
	while (connected != 0 && errno == EINTR && system_time() < deadline);
	if (connected != 0) {
		int error = errno;
		close(fd);
		if (error == EAGAIN || error == EINTR) {
			fprintf(stderr,
				"%s took no connection within %d seconds: it may be stopped or hanging\n",
				signature, (int)(kSendTime / 1000000));
			return B_TIMED_OUT;
		}
		// No socket file, or a file whose listener is gone: both mean not running.
		// AppPort::Listen() replaces a leftover file only on this status, so other errors must not
		// be mapped to it.
		return error == ENOENT || error == ECONNREFUSED ? B_BAD_TEAM_ID : status_for_errno(error);
	}
	uid_t peer;
	if (!PeerIsUs(fd, &peer)) {
		fprintf(stderr, "%s is served by user %u, not by this user; not sending to it\n",
			path.c_str(), (unsigned)peer);
		close(fd);
		return B_PERMISSION_DENIED;
	}
	*result = fd;
	return B_OK;
}

// Connects and hangs up without a byte, which AppPort::Read() takes as an early close.
status_t
AppSocket::Probe(const char* signature)
{
	int fd;
	status_t status = Connect(signature, &fd, system_time() + kSendTime);
	if (status == B_OK)
		close(fd);
	return status;
}

std::string
AppSocket::Frame(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	std::string frame(kHeaderSize + size, '\0');
	memcpy(&frame[0], "PlkP", 4);
	// The size goes lowest byte first, as AppPort::Read() puts it together: 300 is sent as 44, 1,
	// 0, 0.
	for (int i = 0; i < 4; i++)
		frame[4 + i] = (char)((uint32)size >> (8 * i));
	message.Flatten(&frame[kHeaderSize], size);
	return frame;
}

// The whole exchange, connection, message and answer, has kSendTime.
status_t
AppSocket::Send(const char* signature, const BMessage& message)
{
	// The receiver drops a larger message without an answer, so it is refused before connecting.
	if (message.FlattenedSize() > (ssize_t)kMaxMessageSize)
		return B_BAD_VALUE;
	bigtime_t deadline = system_time() + kSendTime;
	int fd;
	status_t status = Connect(signature, &fd, deadline);
	if (status != B_OK)
		return status;
	std::string frame = Frame(message);
	for (size_t sent = 0; sent < frame.size();) {
		// Socket time limits apply to each call, so they are shortened before each one; otherwise
		// every partial send could wait the full time again.
		limit_until(fd, deadline);
		ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR && system_time() < deadline)
			continue;
		if (n <= 0) {
			bool late = n < 0 && (errno == EAGAIN || errno == EINTR);
			close(fd);
			if (!late)
				return B_BAD_PORT_ID;
			fprintf(stderr, "%s took no message within %d seconds: it may be stopped or hanging\n",
				signature, (int)(kSendTime / 1000000));
			return B_TIMED_OUT;
		}
		sent += n;
	}
	unsigned char answer[4];
	size_t got = 0;
	bool late = false;
	while (got < sizeof answer) {
		limit_until(fd, deadline);
		ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
		if (n < 0 && errno == EINTR && system_time() < deadline)
			continue;
		// EAGAIN is how an expired time limit shows. An orderly close gives 0 and is not late; it
		// ends below as B_BAD_PORT_ID.
		late = n < 0 && (errno == EAGAIN || errno == EINTR);
		if (n <= 0)
			break;
		got += n;
	}
	close(fd);
	if (late) {
		fprintf(stderr,
			"%s gave no answer within %d seconds: it may be stopped or hanging, "
			"and may still act on the message later\n",
			signature, (int)(kSendTime / 1000000));
		return B_TIMED_OUT;
	}
	if (got < sizeof answer)
		return B_BAD_PORT_ID;
	// The status tells whether the message was unpacked and queued, not how it was handled. The
	// top byte is widened to unsigned first, as negative error codes set its highest bit.
	return (status_t)(answer[0] | answer[1] << 8 | answer[2] << 16 | (uint32)answer[3] << 24);
}
