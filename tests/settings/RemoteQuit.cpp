// Sends the running program a quit request from another process that looks
// like the main window's own: a count and pointers, meaningless here.
#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include <cstdint>
#include <cstdio>

int
main()
{
	BMessage quit(B_QUIT_REQUESTED);
	quit.AddInt32("pelk:length", 3);
	for (uintptr_t bogus : {uintptr_t(0x10), uintptr_t(0x20), uintptr_t(0xdeadbeef)})
		quit.AddPointer("pelk:server", reinterpret_cast<void*>(bogus));
	status_t status;
	BMessenger target("application/x-vnd.QRV-Pelk", -1, &status);
	if (status == B_OK)
		status = target.SendMessage(&quit);
	if (status != B_OK)
		fprintf(stderr, "RemoteQuit: cannot send: %d\n", (int)status);
	return status == B_OK ? 0 : 1;
}
