#include "pelkApp.h"

#include <AppResources.h>

#include <cstdio>
#include <cstring>

static const char* kUsage = R"(Usage: pelk [FILE...]
       pelk --help | --version
Checks mailboxes for new mail and tells of it in a small window.
Each FILE, a sound, goes to the "Audio Alert" field of the open
mailbox editor; a second start hands its files to the running Pelk.

  --help     show this text and exit
  --version  show the version and exit

More in the manual page pelk(1).
)";

static void
printVersion()
{
	const version_info& version = be_app_resources()->app_version;
	printf("%s %u.%u.%u\n", version.short_info, (unsigned)version.major, (unsigned)version.middle,
		(unsigned)version.minor);
}

// Answers --help and --version, and refuses other options, before the
// application object exists: making it hands this start to a running
// instance. Returns false when Pelk is to start; otherwise *status is the
// exit status.
static bool
answerOptions(int argc, char** argv, int* status)
{
	for (int i = 1; i < argc; i++) {
		if (argv[i][0] != '-')
			continue;
		*status = 0;
		if (strcmp(argv[i], "--help") == 0)
			fputs(kUsage, stdout);
		else if (strcmp(argv[i], "--version") == 0)
			printVersion();
		else {
			fprintf(stderr, "pelk: unknown option %s\n%s", argv[i], kUsage);
			*status = 2;
		}
		return true;
	}
	return false;
}

int
main(int argc, char** argv)
{
	int status;
	if (answerOptions(argc, argv, &status))
		return status;
	pelkApp app;
	app.Run();
	return 0;
}
