// LayerConnection: one TCP connection to a server, with time limits on
// everything that waits. An extension of the layer (the original API has
// no class for it); the program's protocols (POP3, IMAP) talk through it
// and never see a socket.
//
// Connect() resolves the host with getaddrinfo (thread-safe) and tries the
// addresses in the resolver's order, IPv6 and IPv4 taking turns when both
// exist, each for at most the connect limit; the first that answers is
// kept. TCP keepalive is on (60 s idle, then 3 probes 10 s apart).
//
// Time limits (Limits): every wait for the server to send or to take data
// ends after `reply` of silence, and nothing waits past `whole` after
// Connect() began, however the server trickles its bytes. The defaults
// are 20 s per address, 60 s per reply and 10 minutes in all; tests
// shorten them with SetDefaultLimits() or SetLimits().
//
// A failed call returns an error (B_ERROR, B_TIMED_OUT) and ErrorText()
// gives a short cause the program can show: "RESOLVING HOST", "TIMED OUT",
// "CREATING SOCKET", "CONNECTION CLOSED BY SERVER" or the system's text
// for the error ("Connection refused"). When every address fails, the
// cause is the last one's.
//
// One thread uses a connection at a time. Reading is buffered: ReadLine()
// and Read() may be mixed.
#ifndef _LAYER_CONNECTION_H
#define _LAYER_CONNECTION_H

#include <OS.h>
#include <String.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

struct addrinfo;

class LayerConnection {
public:
	struct Limits {
		bigtime_t connect;  // per address tried
		bigtime_t reply;  // silence while waiting to read or to write
		bigtime_t whole;  // from the start of Connect() on
	};

	static Limits DefaultLimits();
	// The limits of connections made from now on.
	static void SetDefaultLimits(const Limits& limits);

	// The order in which Connect() tries the resolver's addresses: the
	// first one's family, then the other, taking turns while both last;
	// within a family the resolver's order.
	static std::vector<const addrinfo*> connectOrder(const addrinfo* resolved);

	LayerConnection();
	~LayerConnection();

	void SetLimits(const Limits& limits);

	// Closes what was open, resolves host and connects to port.
	status_t Connect(const char* host, uint16 port);
	// Sends all of length bytes.
	status_t Write(const void* bytes, size_t length);
	// Waits for data and returns 1 to size bytes; 0 when the server has
	// ended the connection; -1 on failure (time-out, error).
	ssize_t Read(void* buffer, size_t size);
	// The next line, without its CR LF (or lone LF). At most limit bytes
	// are kept; the rest of a longer line is read and dropped. A last line
	// cut off by the end of the connection is an error.
	status_t ReadLine(BString* line, int32 limit);
	void Close();

	bool IsOpen() const { return fSocket >= 0; }
	const char* ErrorText() const { return fError.String(); }

private:
	LayerConnection(const LayerConnection&) = delete;
	LayerConnection& operator=(const LayerConnection&) = delete;

	status_t TryAddress(const addrinfo* address);
	status_t WaitFor(short events, bigtime_t limit);
	ssize_t Receive(void* buffer, size_t size);
	status_t Fail(const char* cause, status_t result = B_ERROR);
	status_t FailWithErrno(int error);

	int fSocket;
	Limits fLimits;
	bigtime_t fDeadline;  // the end of `whole`
	std::string fBuffer;  // received, not yet returned
	size_t fBufferStart;
	BString fError;
};

#endif
