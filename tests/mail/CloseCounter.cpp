#include "CloseCounter.h"

#include <fcntl.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

extern "C" int __real_close(int fd);

namespace {

std::atomic<int> sCloses { 0 };
std::atomic<int> sBadCloses { 0 };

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
	if (OnCheckThread()) {
		sCloses++;
		if (fcntl(fd, F_GETFD) < 0)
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
