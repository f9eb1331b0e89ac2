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
// ends after `reply` of silence, and nothing waits or reads past `whole`
// after Connect() began, however the server trickles or floods its bytes.
// The defaults are 20 s per address, 60 s per reply and 10 minutes in all;
// tests shorten them with SetDefaultLimits() or SetLimits().
//
// A failed call returns an error (B_ERROR, B_TIMED_OUT) and ErrorText()
// gives a short cause the program can show: "RESOLVING HOST", "TIMED OUT",
// "CREATING SOCKET", "CONNECTION CLOSED BY SERVER" or the system's text
// for the error ("Connection refused"). When every address fails, the
// cause is the last one's.
//
// TLS (OpenSSL 3, TLS 1.2 or newer) is started on an open connection by
// StartTLS(): at once after Connect() for implicit TLS, or after the
// protocol's own STARTTLS command. The server's certificate must verify
// against the system's trust store (OpenSSL's default paths, which honour
// SSL_CERT_FILE and SSL_CERT_DIR) and be for the host given to Connect():
// a name is sent as SNI and matched against the certificate's DNS names,
// an IP literal against its IP addresses. A pinned certificate
// (SetPinnedCertificate) is accepted as well, exactly that one. A
// certificate that fails gives "CERTIFICATE NOT TRUSTED", "CERTIFICATE
// EXPIRED" or "CERTIFICATE IS FOR ANOTHER HOST", and CertificateRefused()
// is true; any other failure of the handshake is "TLS HANDSHAKE FAILED".
// After a handshake, failed or not, Fingerprint() is the SHA-256 of the
// server's leaf certificate (its DER bytes) in 64 lower-case hex digits.
// Read, ReadLine and Write then go through TLS. A server's renegotiation
// is refused, so the certificate checked is the one of the whole session.
//
// OpenSSL is set up when the program starts, without its exit-time
// clean-up: check threads may still use it while the process ends.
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
typedef struct ssl_st SSL;

class LayerConnection {
public:
	struct Limits {
		bigtime_t connect;  // per address tried
		bigtime_t reply;    // silence while waiting to read or to write
		bigtime_t whole;    // from the start of Connect() on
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
	// Starts the `whole` time again from now, for a connection that stays
	// open past one exchange (IMAP's IDLE): each exchange has its own.
	void RenewDeadline();

	// Closes what was open, resolves host and connects to port.
	status_t Connect(const char* host, uint16 port);
	// Accepts exactly this certificate too (64 hex digits; empty: none).
	void SetPinnedCertificate(const char* fingerprint);
	// Secures the open connection; before any data is read or written
	// after STARTTLS.
	status_t StartTLS();
	// Sends all of length bytes.
	status_t Write(const void* bytes, size_t length);
	// Waits for data and returns 1 to size bytes; 0 when the server has
	// ended the connection; -1 on failure (time-out, error).
	ssize_t Read(void* buffer, size_t size);
	// Read, for a wait with nothing to do until the server speaks or
	// another thread calls Wake(): a Wake(), also one made before the wait
	// began, ends it with -1 and ErrorText() "WOKEN".
	ssize_t ReadUntilWoken(void* buffer, size_t size);
	// Ends the ReadUntilWoken() of the connection's thread, or the next one;
	// safe from any thread. The wake-up shares the wait's poll with the
	// socket, so the waiting thread sleeps until then.
	void Wake();
	// The next line, without its CR LF (or lone LF). At most limit bytes
	// are kept; the rest of a longer line is read and dropped. A last line
	// cut off by the end of the connection is an error.
	status_t ReadLine(BString* line, int32 limit);
	void Close();

	bool IsOpen() const { return fSocket >= 0; }
	bool IsSecure() const { return fTLS != NULL; }
	const char* ErrorText() const { return fError.String(); }
	// The last StartTLS() failed on the server's certificate.
	bool CertificateRefused() const { return fCertificateRefused; }
	const BString& Fingerprint() const { return fFingerprint; }

private:
	LayerConnection(const LayerConnection&) = delete;
	LayerConnection& operator=(const LayerConnection&) = delete;

	status_t TryAddress(const addrinfo* address);
	status_t Handshake();
	status_t CheckCertificate();
	status_t WaitForTLS(int result, const char* failure);
	status_t WaitFor(short events, bigtime_t limit);
	ssize_t Receive(void* buffer, size_t size);
	status_t Fail(const char* cause, status_t result = B_ERROR);
	status_t FailWithErrno(int error);

	int fSocket;
	SSL* fTLS;
	BString fHost;  // as given to Connect(): what the certificate must name
	BString fPin;
	BString fFingerprint;
	bool fCertificateRefused;
	int fVerifyProblems;  // of the last handshake
	Limits fLimits;
	bigtime_t fDeadline;  // the end of `whole`
	int fWakeUp;          // an eventfd, written by Wake()
	bool fWakeable;       // in ReadUntilWoken()
	std::string fBuffer;  // received, not yet returned
	size_t fBufferStart;
	BString fError;
};

#endif
