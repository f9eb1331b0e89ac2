// mailLink: what a mail session (pop3Check, imapCheck) needs of the mailbox
// it checks: its connection (send, receive within a limit, start TLS, the
// cause of a failure), its status line, and whether a wait in IDLE should
// end. mailConnection gives it for a mailbox record; tests give scripted
// ones. The interface holds nothing and takes no lock.
#ifndef PELK_MAIL_LINK_H
#define PELK_MAIL_LINK_H

#include <OS.h>
#include <SupportDefs.h>

#include <sys/types.h>

#include <cstdint>

class mailLink {
public:
	enum { kFailed = -1, kTimedOut = -2 };
	enum WaitEnd { kWaitOn, kWaitDue, kWaitStopped };

	virtual ~mailLink() {}

	// False when the connection failed.
	virtual bool sendBytes(const char* bytes, size_t length) = 0;
	// The wait in IDLE, as receiveBytes' limit: it ends (kTimedOut) only
	// when idleWaitEnd() may answer otherwise, so the thread sleeps until then.
	static constexpr bigtime_t kUntilWoken = INT64_MAX;

	// Waits at most limit for bytes: the count received, 0 when the server
	// closed the connection, kTimedOut or kFailed (cause in failure()).
	virtual ssize_t receiveBytes(char* buffer, size_t size, bigtime_t limit) = 0;
	// Sets up TLS on the connection; false (cause posted) when it failed.
	virtual bool startTls() = 0;
	virtual const char* failure() = 0;
	virtual void sendStatus(const char* text) = 0;
	// Asked now and then while the mailbox waits in IDLE.
	virtual WaitEnd idleWaitEnd() = 0;
};

#endif
