#include "CloseCounter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>

extern "C" int __real_close(int fd);

namespace {

std::atomic<int> sCloses{0};
std::atomic<int> sBadCloses{0};

bool
OnCheckThread()
{
	char name[16] = {};
	pthread_getname_np(pthread_self(), name, sizeof name);
	return std::strncmp(name, "check_mail", 10) == 0;
}

}  // namespace

extern "C" int
__wrap_close(int fd)
{
	// Sockets and descriptors that are not open; the files a check writes
	// (its identifier cache) are not counted.
	struct stat info;
	bool open = fstat(fd, &info) == 0;
	if (OnCheckThread() && (!open || S_ISSOCK(info.st_mode))) {
		sCloses++;
		if (!open)
			sBadCloses++;
	}
	return __real_close(fd);
}

namespace pelk::test {

int
checkThreadCloses()
{
	return sCloses;
}
int
checkThreadBadCloses()
{
	return sBadCloses;
}
void
resetCloseCounts()
{
	sCloses = 0;
	sBadCloses = 0;
}

}  // namespace pelk::test
