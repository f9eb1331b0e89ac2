#include "QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Both ends of the pipe; -1 while none is installed.
int sPipe[2] = {-1, -1};
volatile sig_atomic_t sCame = 0;

// Only what is safe in a handler: a flag, one write, errno kept.
void
OnSignal(int number)
{
	int saved = errno;
	sCame = 1;
	unsigned char byte = (unsigned char)number;
	if (write(sPipe[1], &byte, 1) < 0) {
		// A full pipe already holds a request.
	}
	errno = saved;
}

}  // namespace

int
QuitSignals::Install()
{
	if (sPipe[0] >= 0)
		return sPipe[0];
	if (pipe2(sPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
		fprintf(stderr, "Signals will end the program without saving: no pipe (%s)\n",
			strerror(errno));
		sPipe[0] = sPipe[1] = -1;
		return -1;
	}
	struct sigaction action = {};
	action.sa_handler = OnSignal;
	action.sa_flags = SA_RESTART;
	sigemptyset(&action.sa_mask);
	for (int number : kSignals)
		sigaction(number, &action, NULL);
	return sPipe[0];
}

void
QuitSignals::Uninstall()
{
	if (sPipe[0] < 0)
		return;
	for (int number : kSignals)
		signal(number, SIG_DFL);
	close(sPipe[0]);
	close(sPipe[1]);
	sPipe[0] = sPipe[1] = -1;
}

bool
QuitSignals::Take()
{
	bool any = false;
	unsigned char bytes[16];
	while (sPipe[0] >= 0 && read(sPipe[0], bytes, sizeof(bytes)) > 0)
		any = true;
	return any;
}

bool
QuitSignals::Came()
{
	return sCame != 0;
}
