#include "LayerConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Plain atomics: nothing here may need a destructor at exit, when check
// threads may still run.
std::atomic<bigtime_t> sConnectLimit{20000000};
std::atomic<bigtime_t> sReplyLimit{60000000};
std::atomic<bigtime_t> sWholeLimit{600000000};

// Seconds, seconds and a count, as the TCP options take them: a peer that vanishes from an idle
// connection is noticed after about 60 + 3 * 10 = 90 s.
const int kKeepIdle = 60;
const int kKeepInterval = 10;
const int kKeepCount = 3;

// What was wrong with a certificate, gathered while OpenSSL verifies it.
enum {
	// Bits, because one verification can report several problems and NoteProblem() ORs them: an
	// expired certificate for another host gives 2 | 4 = 6.
	kUntrusted = 1,
	kExpired = 2,
	kOtherHost = 4,
};

int
ProblemOf(int verifyError)
{
	switch (verifyError) {
		case X509_V_ERR_CERT_HAS_EXPIRED:
		case X509_V_ERR_CERT_NOT_YET_VALID: return kExpired;
		case X509_V_ERR_HOSTNAME_MISMATCH:
		case X509_V_ERR_IP_ADDRESS_MISMATCH: return kOtherHost;
		// A verify error not named above counts as untrusted, so an unfamiliar one still leaves a
		// bit set.
		default: return kUntrusted;
	}
}

// Notes each problem and lets the handshake go on: whether the certificate
// is taken is decided after it, where a pinned one may still do. Outside
// the first handshake (no notes to take) a certificate that fails is
// refused at once: the decision is never made again.
int
NoteProblem(int ok, X509_STORE_CTX* store)
{
	if (ok)
		return 1;
	SSL* tls =
		static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
	int* problems = static_cast<int*>(SSL_get_app_data(tls));
	if (problems == NULL)
		return 0;
	*problems |= ProblemOf(X509_STORE_CTX_get_error(store));
	return 1;
}

// OpenSSL's socket BIO writes with write(), which raises SIGPIPE on a
// connection the server has closed: that would end the program. These
// methods are the socket BIO's with a write that never signals.
int
SendWithoutSignal(BIO* bio, const char* data, int length)
{
	int socket = -1;
	BIO_get_fd(bio, &socket);
	int sent = (int)send(socket, data, length, MSG_NOSIGNAL);
	// A full send buffer gives -1 with EAGAIN. The retry flag set here is what makes
	// SSL_get_error() answer SSL_ERROR_WANT_WRITE, which WaitForTLS() can wait for, instead of a
	// hard failure.
	BIO_clear_retry_flags(bio);
	if (sent <= 0 && BIO_sock_should_retry(sent))
		BIO_set_retry_write(bio);
	return sent;
}

BIO_METHOD*
MakeSocketMethods()
{
	const BIO_METHOD* socket = BIO_s_socket();
	BIO_METHOD* methods = BIO_meth_new(
		BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "socket without SIGPIPE");
	if (methods == NULL)
		return NULL;
	// Only the write is replaced. The rest comes from one stock BIO, so create, ctrl and destroy
	// keep agreeing on how the descriptor is stored.
	BIO_meth_set_write(methods, SendWithoutSignal);
	BIO_meth_set_read(methods, BIO_meth_get_read(socket));
	BIO_meth_set_puts(methods, BIO_meth_get_puts(socket));
	BIO_meth_set_ctrl(methods, BIO_meth_get_ctrl(socket));
	BIO_meth_set_create(methods, BIO_meth_get_create(socket));
	BIO_meth_set_destroy(methods, BIO_meth_get_destroy(socket));
	return methods;
}

// OpenSSL is set up when the program starts, without its exit-time
// clean-up (check threads may still use it while the process ends): the
// first start decides, and a later one by another library must not.
const bool sOpenSSLStarted =
	OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS, NULL) == 1;

// The process's one TLS context and socket methods, made at the first use
// and never freed (a destructor at exit could run under a check thread
// that still uses them).
SSL_CTX* sContext = NULL;
BIO_METHOD* sSocketMethods = NULL;
std::once_flag sContextMade;

SSL_CTX*
Context()
{
	std::call_once(sContextMade, [] {
		if (!sOpenSSLStarted)
			return;
		sSocketMethods = MakeSocketMethods();
		SSL_CTX* context = SSL_CTX_new(TLS_client_method());
		if (context == NULL || sSocketMethods == NULL)
			return;
		SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
		SSL_CTX_set_default_verify_paths(context);
		SSL_CTX_set_verify(context, SSL_VERIFY_PEER, NoteProblem);
		SSL_CTX_set_mode(context,
			SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
		// A server that just closes ends the stream like one that says so.
		// A renegotiation could bring another certificate after the one
		// that was checked: it is refused.
		SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
		sContext = context;
	});
	return sContext;
}

bool
IsAddressLiteral(const char* host)
{
	unsigned char address[sizeof(in6_addr)];
	return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

// Two digits per byte: SHA-256's 32 bytes give 64 characters. The result is empty on failure,
// which matches no pin because CheckCertificate() skips an empty fPin.
BString
FingerprintOf(X509* certificate)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	BString hex;
	if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
		return hex;
	for (unsigned int i = 0; i < length; i++) {
		char pair[3];
		std::snprintf(pair, sizeof pair, "%02x", digest[i]);
		hex << pair;
	}
	return hex;
}

void
SetKeepalive(int socket)
{
	int on = 1;
	setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
	setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdle, sizeof kKeepIdle);
	setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepInterval, sizeof kKeepInterval);
	setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
}

}  // namespace

LayerConnection::Limits
LayerConnection::DefaultLimits()
{
	return {sConnectLimit.load(), sReplyLimit.load(), sWholeLimit.load()};
}

void
LayerConnection::SetDefaultLimits(const Limits& limits)
{
	sConnectLimit = limits.connect;
	sReplyLimit = limits.reply;
	sWholeLimit = limits.whole;
}

// An entry belongs to `first` when its family is that of the list's head. From v6a, v6b, v6c, v4a
// comes v6a, v4a, v6b, v6c: when one family runs out the other goes on alone. The pointers lead
// into the resolver's list and end with freeaddrinfo(). NULL gives an empty order.
std::vector<const addrinfo*>
LayerConnection::connectOrder(const addrinfo* resolved)
{
	std::vector<const addrinfo*> first, other;
	for (const addrinfo* entry = resolved; entry != NULL; entry = entry->ai_next)
		(entry->ai_family == resolved->ai_family ? first : other).push_back(entry);
	std::vector<const addrinfo*> order;
	for (size_t i = 0; i < first.size() || i < other.size(); i++) {
		if (i < first.size())
			order.push_back(first[i]);
		if (i < other.size())
			order.push_back(other[i]);
	}
	return order;
}

LayerConnection::LayerConnection()
	: fSocket(-1),
	  fTLS(NULL),
	  fCertificateRefused(false),
	  fVerifyProblems(0),
	  fLimits(DefaultLimits()),
	  fDeadline(0),
	  fWakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
	  fWakeable(false),
	  fBufferStart(0)
{
}

LayerConnection::~LayerConnection()
{
	Close();
	if (fWakeUp >= 0)
		close(fWakeUp);
}

void
LayerConnection::SetLimits(const Limits& limits)
{
	// fDeadline is not touched: a new `whole` counts from the next Connect() or RenewDeadline(),
	// the other two from the next wait.
	fLimits = limits;
}

void
LayerConnection::RenewDeadline()
{
	fDeadline = system_time() + fLimits.whole;
}

status_t
LayerConnection::Connect(const char* host, uint16 port)
{
	Close();
	fError = "";
	fHost = host;
	fDeadline = system_time() + fLimits.whole;

	addrinfo hints;
	std::memset(&hints, 0, sizeof hints);
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = AI_NUMERICSERV;
	// The largest port, 65535, needs five digits and a NUL. AI_NUMERICSERV keeps the resolver from
	// looking the text up as a service name.
	char service[8];
	std::snprintf(service, sizeof service, "%u", (unsigned)port);
	addrinfo* resolved = NULL;
	int status = getaddrinfo(host, service, &hints, &resolved);
	if (status != 0 || resolved == NULL) {
		// What herror() used to say: the resolver's own text.
		std::fprintf(stderr, "%s: %s\n", host, gai_strerror(status));
		return Fail("RESOLVING HOST");
	}
	status_t result = B_ERROR;
	for (const addrinfo* address : connectOrder(resolved)) {
		result = TryAddress(address);
		// Once the deadline has passed, each further address could only fail in its first wait.
		// With the default limits 600 / 20 = 30 silent addresses use up the whole time.
		if (result == B_OK || system_time() >= fDeadline)
			break;
	}
	freeaddrinfo(resolved);
	return result;
}

status_t
LayerConnection::TryAddress(const addrinfo* address)
{
	// Non-blocking, so that waiting happens in WaitFor() and under its limits; close-on-exec, so
	// that a child program does not keep the connection open.
	int socket = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (socket < 0)
		return Fail("CREATING SOCKET");
	// Stored before connecting, since WaitFor() polls fSocket and Close() closes it.
	fSocket = socket;
	if (connect(socket, address->ai_addr, address->ai_addrlen) != 0) {
		if (errno != EINPROGRESS) {
			// Saved first, because Close() may change errno.
			int error = errno;
			Close();
			return FailWithErrno(error);
		}
		if (WaitFor(POLLOUT, fLimits.connect) != B_OK) {
			Close();
			return B_TIMED_OUT;
		}
		// Writable only means that the attempt is over. SO_ERROR tells how: 0 for connected, or
		// for instance ECONNREFUSED.
		int error = 0;
		socklen_t length = sizeof error;
		getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
		if (error != 0) {
			Close();
			return FailWithErrno(error);
		}
	}
	SetKeepalive(socket);
	// Wipes the cause that an earlier address of the same Connect() left.
	fError = "";
	return B_OK;
}

void
LayerConnection::SetPinnedCertificate(const char* fingerprint)
{
	// Lower case, as FingerprintOf() writes it, since the two are compared exactly. The pin
	// outlasts Close() and Connect() until it is set again.
	fPin = fingerprint;
	fPin.ToLower();
}

status_t
LayerConnection::StartTLS()
{
	fCertificateRefused = false;
	fFingerprint = "";
	if (fSocket < 0)
		return Fail("CONNECTION CLOSED BY SERVER");
	// Bytes that came in the clear before TLS are never read as if secured.
	fBuffer.clear();
	fBufferStart = 0;
	SSL_CTX* context = Context();
	fTLS = context != NULL ? SSL_new(context) : NULL;
	if (fTLS == NULL)
		return Fail("TLS HANDSHAKE FAILED");
	BIO* socket = BIO_new(sSocketMethods);
	if (socket == NULL) {
		Close();
		return Fail("TLS HANDSHAKE FAILED");
	}
	// BIO_NOCLOSE leaves the descriptor to Close(). The SSL takes over the BIO's one reference for
	// both directions, so SSL_free() frees it.
	BIO_set_fd(socket, fSocket, BIO_NOCLOSE);
	SSL_set_bio(fTLS, socket, socket);
	if (IsAddressLiteral(fHost.String()))
		X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(fTLS), fHost.String());
	else {
		SSL_set_tlsext_host_name(fTLS, fHost.String());
		SSL_set1_host(fTLS, fHost.String());
	}
	status_t result = Handshake();
	if (result == B_OK)
		result = CheckCertificate();
	if (result != B_OK) {
		// Nothing more may pass: not in the clear, not over this TLS.
		Close();
	}
	return result;
}

status_t
LayerConnection::Handshake()
{
	// NoteProblem() writes to this local through the app data, so both ways out clear the pointer
	// before the frame is gone.
	int problems = 0;
	SSL_set_app_data(fTLS, &problems);
	for (;;) {
		// SSL_get_error() also looks at the thread's error queue; a leftover from an earlier call
		// would pass for a failure of this one.
		ERR_clear_error();
		int result = SSL_connect(fTLS);
		if (result == 1)
			break;
		if (WaitForTLS(result, "TLS HANDSHAKE FAILED") != B_OK) {
			SSL_set_app_data(fTLS, NULL);
			return B_ERROR;
		}
	}
	SSL_set_app_data(fTLS, NULL);
	fVerifyProblems = problems;
	return B_OK;
}

// A certificate that verified, or exactly the pinned one.
status_t
LayerConnection::CheckCertificate()
{
	// Borrowed from the SSL, so it is not freed here.
	X509* leaf = SSL_get0_peer_certificate(fTLS);
	if (leaf == NULL)
		return Fail("TLS HANDSHAKE FAILED");
	fFingerprint = FingerprintOf(leaf);
	if (fVerifyProblems == 0 && SSL_get_verify_result(fTLS) == X509_V_OK)
		return B_OK;
	// Reached only when ordinary verification has failed; a matching pin overrules each kind of
	// problem, a wrong host or an expired date included.
	if (!fPin.IsEmpty() && fPin == fFingerprint)
		return B_OK;
	fCertificateRefused = true;
	// Picks one cause of several: 2 or 2 | 4 says expired, 4 alone says another host, and anything
	// with 1 in it says not trusted.
	if (fVerifyProblems & kExpired && !(fVerifyProblems & kUntrusted))
		return Fail("CERTIFICATE EXPIRED");
	if (fVerifyProblems == kOtherHost)
		return Fail("CERTIFICATE IS FOR ANOTHER HOST");
	return Fail("CERTIFICATE NOT TRUSTED");
}

// After an SSL call that did not finish: waits for what it wants, or
// fails with the given cause.
status_t
LayerConnection::WaitForTLS(int result, const char* failure)
{
	// The direction comes from OpenSSL and not from the caller, as TLS may have to read before it
	// can write. B_OK means: make the same call again.
	switch (SSL_get_error(fTLS, result)) {
		case SSL_ERROR_WANT_READ: return WaitFor(POLLIN, fLimits.reply);
		case SSL_ERROR_WANT_WRITE: return WaitFor(POLLOUT, fLimits.reply);
		case SSL_ERROR_SYSCALL:
			// Once secured, a system error says more than the TLS layer.
			if (errno != 0 && SSL_is_init_finished(fTLS))
				return FailWithErrno(errno);
			return Fail(failure);
		default: return Fail(failure);
	}
}

status_t
LayerConnection::Write(const void* bytes, size_t length)
{
	const char* data = static_cast<const char*>(bytes);
	while (length > 0) {
		if (fSocket < 0)
			return Fail("CONNECTION CLOSED BY SERVER");
		if (fTLS != NULL) {
			ERR_clear_error();
			// SSL_write() counts in int, so a larger block goes out in several turns of the loop.
			int sent = SSL_write(fTLS, data, (int)std::min(length, (size_t)INT_MAX));
			if (sent > 0) {
				data += sent;
				length -= sent;
			} else if (WaitForTLS(sent, "TLS CONNECTION FAILED") != B_OK) {
				return B_ERROR;
			}
			continue;
		}
		ssize_t sent = send(fSocket, data, length, MSG_NOSIGNAL);
		if (sent > 0) {
			data += sent;
			length -= sent;
		} else if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (WaitFor(POLLOUT, fLimits.reply) != B_OK)
				return B_TIMED_OUT;
		} else if (errno != EINTR) {
			return FailWithErrno(errno);
		}
	}
	return B_OK;
}

ssize_t
LayerConnection::Read(void* buffer, size_t size)
{
	// What ReadLine() received beyond its line comes first and is returned at once, even if it is
	// less than size, so a caller never waits while bytes are at hand.
	if (fBufferStart < fBuffer.size()) {
		size_t count = std::min(size, fBuffer.size() - fBufferStart);
		std::memcpy(buffer, fBuffer.data() + fBufferStart, count);
		fBufferStart += count;
		return (ssize_t)count;
	}
	return Receive(buffer, size);
}

ssize_t
LayerConnection::ReadUntilWoken(void* buffer, size_t size)
{
	fWakeable = true;
	ssize_t received = Read(buffer, size);
	fWakeable = false;
	return received;
}

void
LayerConnection::Wake()
{
	uint64_t one = 1;
	// A full counter (EAGAIN) has a wake-up pending anyway.
	ssize_t written = fWakeUp >= 0 ? write(fWakeUp, &one, sizeof one) : 0;
	(void)written;
}

status_t
LayerConnection::ReadLine(BString* line, int32 limit)
{
	line->SetTo("");
	for (;;) {
		size_t end = fBuffer.find('\n', fBufferStart);
		size_t stop = end == std::string::npos ? fBuffer.size() : end;
		// One byte beyond the limit: it may be the CR of the line end.
		size_t room = (size_t)(limit + 1 - line->Length());
		// With limit 5, "HELLO" and its CR fill all 6 bytes of room and the CR is cut below;
		// "ABCDEFG" is kept as "ABCDEF" and then cut to "ABCDE". Once limit + 1 bytes are held,
		// room is 0 and the rest is passed over.
		line->Append(fBuffer.data() + fBufferStart, (int32)std::min(room, stop - fBufferStart));
		if (end != std::string::npos) {
			fBufferStart = end + 1;
			// Looks at line and not at the buffer, so a CR that ended one chunk is still removed
			// when its LF opens the next.
			if (line->Length() > 0 && (*line)[line->Length() - 1] == '\r')
				line->Truncate(line->Length() - 1);
			if (line->Length() > limit)
				line->Truncate(limit);
			return B_OK;
		}
		// The buffered bytes are in line or dropped by now, so even an endless line takes no more
		// memory than one chunk and limit + 1 bytes.
		fBuffer.clear();
		fBufferStart = 0;
		char chunk[16384];
		ssize_t received = Receive(chunk, sizeof chunk);
		if (received == 0)
			return Fail("CONNECTION CLOSED BY SERVER");
		if (received < 0)
			return B_ERROR;
		fBuffer.assign(chunk, received);
	}
}

// TLS goes first, as its goodbye is still sent through fSocket. fError, fFingerprint and
// fCertificateRefused stay, so a caller can ask for the cause after a failed call has closed the
// connection.
void
LayerConnection::Close()
{
	if (fTLS != NULL) {
		SSL_shutdown(fTLS);  // one try at saying goodbye, never waited for
		SSL_free(fTLS);
		fTLS = NULL;
	}
	if (fSocket >= 0)
		close(fSocket);
	fSocket = -1;
	fBuffer.clear();
	fBufferStart = 0;
}

ssize_t
LayerConnection::Receive(void* buffer, size_t size)
{
	for (;;) {
		if (fSocket < 0)
			return 0;
		// Also while data flows: a server that never stops sending must
		// not keep the exchange going for ever.
		if (system_time() >= fDeadline) {
			Fail("TIMED OUT", B_TIMED_OUT);
			return -1;
		}
		if (fTLS != NULL) {
			ERR_clear_error();
			int received = SSL_read(fTLS, buffer, (int)std::min(size, (size_t)INT_MAX));
			if (received > 0)
				return received;
			if (SSL_get_error(fTLS, received) == SSL_ERROR_ZERO_RETURN)
				return 0;
			if (WaitForTLS(received, "TLS CONNECTION FAILED") != B_OK)
				return -1;
			continue;
		}
		ssize_t received = recv(fSocket, buffer, size, 0);
		if (received >= 0)
			return received;
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (WaitFor(POLLIN, fLimits.reply) != B_OK)
				return -1;
		} else if (errno != EINTR) {
			FailWithErrno(errno);
			return -1;
		}
	}
}

// Waits until the socket is ready for events, for at most limit and never
// past the deadline; in ReadUntilWoken() also until Wake().
status_t
LayerConnection::WaitFor(short events, bigtime_t limit)
{
	bigtime_t now = system_time();
	bigtime_t end = std::min(now + limit, fDeadline);
	for (;;) {
		if (now >= end)
			return Fail("TIMED OUT", B_TIMED_OUT);
		pollfd wait[2] = {{fSocket, events, 0}, {fWakeable ? fWakeUp : -1, POLLIN, 0}};
		int timeout = (int)((end - now + 999) / 1000);
		int ready = poll(wait, 2, timeout);
		if (ready > 0 && wait[1].revents != 0) {
			uint64_t count;
			ssize_t taken = read(fWakeUp, &count, sizeof count);  // resets the counter
			(void)taken;
			return Fail("WOKEN", B_INTERRUPTED);
		}
		if (ready > 0)
			return B_OK;
		if (ready < 0 && errno != EINTR)
			return FailWithErrno(errno);
		now = system_time();
	}
}

status_t
LayerConnection::Fail(const char* cause, status_t result)
{
	fError = cause;
	return result;
}

status_t
LayerConnection::FailWithErrno(int error)
{
	return Fail(std::strerror(error));
}
