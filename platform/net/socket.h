// The platform's sockets: the POSIX calls (socket, connect, send, recv,
// setsockopt) with the platform's names on top.
//
// closesocket() closes a socket. gethostbyname() is made thread-safe: the
// name is a macro for pelk_gethostbyname(), which resolves with
// gethostbyname_r into storage of the calling thread, so checks that resolve
// at the same time do not overwrite each other's entry. The entry stays
// valid until the same thread resolves again. On failure it sets h_errno,
// so herror() writes the resolver's text as usual.
//
// send() on a connection that the peer has closed raises SIGPIPE unless
// MSG_NOSIGNAL is among its flags.
#ifndef _PELK_SOCKET_H
#define _PELK_SOCKET_H

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int closesocket(int socket);
struct hostent* pelk_gethostbyname(const char* name);

#define gethostbyname(name) pelk_gethostbyname(name)

#endif
