// AppSocket: how one process reaches the running application of a
// signature — the socket's path, the connection and the bytes sent.
//
// The socket is <folder>/<signature>, with the signature in lower case and
// "/" as "_"; the folder is $XDG_RUNTIME_DIR/pelk (or, when that variable
// is unset or not absolute, $XDG_STATE_HOME/pelk/<host name>, by default
// ~/.local/state/pelk/<host name>), made owner-only. A folder that another
// user owns, or that others may enter, is refused on both sides; a path too
// long for a socket's address turns single launch off for the run. The peer
// of every connection must be this user. A sender gives up after 5 seconds
// (a stopped application), saying so on standard error.
//
// On the wire a message is the 4 bytes "PlkP", its flattened size as a
// little-endian uint32 and the flattened message (Message.h); the
// application answers with a little-endian int32 status (B_OK once posted)
// and closes the connection.
#ifndef _APP_SOCKET_H
#define _APP_SOCKET_H

#include <Message.h>

#include <string>

class AppSocket {
public:
	static const size_t kHeaderSize = 8;
	static const uint32 kMaxMessageSize = 16 * 1024 * 1024;

	// create: make the folder when missing. B_BAD_VALUE for a signature that
	// cannot name a socket, B_PERMISSION_DENIED (told on standard error)
	// for a folder that is not ours alone.
	static status_t PathFor(const char* signature, std::string* path, bool create);
	// B_OK when an application of this user listens for the signature;
	// B_BAD_TEAM_ID when none runs.
	static status_t Probe(const char* signature);
	// B_TIMED_OUT when the application took no connection, message or
	// answer within the time limit.
	static status_t Send(const char* signature, const BMessage& message);
	// The header and the flattened message.
	static std::string Frame(const BMessage& message);

	// Whether the peer of a connected socket runs as this user.
	static bool PeerIsUs(int socket, uid_t* peerUid);
	static status_t Connect(const char* signature, int* socket, bigtime_t deadline);
};

#endif
