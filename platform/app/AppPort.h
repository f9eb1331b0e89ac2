// AppPort: the application's end of its socket (AppSocket.h). A thread of
// its own accepts connections, refuses peers of another user (the
// connection is closed and the refusal told on standard error), reads one
// message from each and posts it to the application as if posted locally,
// with IsSourceRemote() true.
//
// Idle or hostile peers cannot wear it down: a connection has 5 seconds to
// deliver its message, at most 32 are open at once and never more than half
// the process's descriptor limit (the one open longest makes room for a new
// one, so the backlog is always drained), and when the process is out of
// descriptors it closes its oldest connection or, with none open, stops
// accepting for a moment instead of spinning.
#ifndef _APP_PORT_H
#define _APP_PORT_H

#include <Messenger.h>
#include <OS.h>

#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class AppPort {
public:
	AppPort(const char* signature, const BMessenger& target);
	// Stops the thread and removes the socket (when it is still ours).
	~AppPort();

	// Binds the socket and starts serving it. B_ALREADY_RUNNING when an
	// application of this user listens there already (a socket left by one
	// that died is replaced).
	status_t Listen();

	AppPort(const AppPort&) = delete;
	AppPort& operator=(const AppPort&) = delete;

private:
	struct Connection {
		int fd;
		bigtime_t opened;
		std::string bytes;
	};

	status_t Bind(const std::string& path);
	void Serve();
	// How long poll may wait: until the oldest connection's time is up or
	// the back-off ends.
	int PollTimeout(bigtime_t now) const;
	void CloseExpired(bigtime_t now);
	void CloseOldest();
	// Accepts what waits in the backlog; false when out of descriptors with
	// no connection left to close.
	bool Accept();
	// False when the connection is done with (answered, broken or refused).
	bool Read(Connection& connection);
	status_t Deliver(const std::string& flattened);

	std::string fSignature;
	BMessenger fTarget;
	std::string fPath;
	ino_t fInode;
	int fListenFd;
	int fStopFd;
	std::vector<Connection> fConnections;
	// No accepting before this time (out of descriptors).
	bigtime_t fAcceptAfter;
	std::thread fThread;
};

#endif
