// The platform's socket names over POSIX.
#include "socket.h"

#include <cerrno>
#include <vector>

int
closesocket(int socket)
{
	return close(socket);
}

struct hostent*
pelk_gethostbyname(const char* name)
{
	thread_local hostent entry;
	thread_local std::vector<char> buffer(1024);
	hostent* result = nullptr;
	int error = 0;
	int status;
	// ERANGE means that the entry did not fit: the buffer doubles, 1024 to 2048 and so on, and
	// keeps its size for the thread's later lookups.
	while ((status = gethostbyname_r(name, &entry, buffer.data(), buffer.size(), &result, &error))
		== ERANGE)
		buffer.resize(buffer.size() * 2);
	if (status != 0 || result == nullptr) {
		h_errno = error != 0 ? error : NO_RECOVERY;
		return nullptr;
	}
	return result;
}
