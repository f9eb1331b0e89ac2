#include "AppSocket.h"

#include <StorageDefs.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Long enough for a slow application, short enough that a stalled one
// does not hang the sender.
static const int kIoTimeoutSeconds = 5;

static std::string
port_folder()
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != NULL && runtime[0] == '/')
		return std::string(runtime) + "/pelk";
	return "/tmp/pelk-" + std::to_string(geteuid());
}

static status_t
check_folder(const std::string& folder, bool create)
{
	if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
		fprintf(stderr, "Cannot make the folder %s for messages between applications: %s\n",
			folder.c_str(), strerror(errno));
		return status_for_errno(errno);
	}
	struct stat info;
	if (lstat(folder.c_str(), &info) != 0)
		return errno == ENOENT ? B_BAD_TEAM_ID : status_for_errno(errno);
	if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
		fprintf(stderr, "%s is not a private folder of this user; messages between "
			"applications are off\n", folder.c_str());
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
	for (const char* c = signature; *c != '\0'; c++) {
		if (!isalnum((unsigned char)*c) && strchr("./+-_", *c) == NULL)
			return B_BAD_VALUE;
		name += *c == '/' ? '_' : (char)tolower((unsigned char)*c);
	}
	std::string folder = port_folder();
	if (folder.size() + 1 + name.size() >= sizeof(sockaddr_un::sun_path))
		return B_NAME_TOO_LONG;
	status_t status = check_folder(folder, create);
	if (status != B_OK)
		return status;
	*path = folder + "/" + name;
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

status_t
AppSocket::Connect(const char* signature, int* result)
{
	std::string path;
	status_t status = PathFor(signature, &path, false);
	if (status != B_OK)
		return status;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return status_for_errno(errno);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strcpy(address.sun_path, path.c_str());
	if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
		int error = errno;
		close(fd);
		return error == ENOENT || error == ECONNREFUSED ? B_BAD_TEAM_ID : status_for_errno(error);
	}
	uid_t peer;
	if (!PeerIsUs(fd, &peer)) {
		fprintf(stderr, "%s is served by user %u, not by this user; not sending to it\n",
			path.c_str(), (unsigned)peer);
		close(fd);
		return B_PERMISSION_DENIED;
	}
	struct timeval timeout = {kIoTimeoutSeconds, 0};
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
	setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
	*result = fd;
	return B_OK;
}

status_t
AppSocket::Probe(const char* signature)
{
	int fd;
	status_t status = Connect(signature, &fd);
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
	for (int i = 0; i < 4; i++)
		frame[4 + i] = (char)((uint32)size >> (8 * i));
	message.Flatten(&frame[kHeaderSize], size);
	return frame;
}

status_t
AppSocket::Send(const char* signature, const BMessage& message)
{
	if (message.FlattenedSize() > (ssize_t)kMaxMessageSize)
		return B_BAD_VALUE;
	int fd;
	status_t status = Connect(signature, &fd);
	if (status != B_OK)
		return status;
	std::string frame = Frame(message);
	for (size_t sent = 0; sent < frame.size();) {
		ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			close(fd);
			return n < 0 && errno == EAGAIN ? B_TIMED_OUT : B_BAD_PORT_ID;
		}
		sent += n;
	}
	unsigned char answer[4];
	size_t got = 0;
	while (got < sizeof answer) {
		ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got += n;
	}
	close(fd);
	if (got < sizeof answer)
		return B_BAD_PORT_ID;
	return (status_t)(answer[0] | answer[1] << 8 | answer[2] << 16 | (uint32)answer[3] << 24);
}
