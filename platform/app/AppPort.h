// AppPort: the application's end of its socket (AppSocket.h). A thread of
// its own accepts connections, refuses peers of another user (the
// connection is closed and the refusal told on standard error), reads one
// message from each and posts it to the application as if posted locally,
// with IsSourceRemote() true.
#ifndef _APP_PORT_H
#define _APP_PORT_H

#include <Messenger.h>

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
		std::string bytes;
	};

	status_t Bind(const std::string& path);
	void Serve();
	void Accept();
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
	std::thread fThread;
};

#endif
