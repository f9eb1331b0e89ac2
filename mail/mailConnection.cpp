#include "mailConnection.h"

#include "certificateTrust.h"
#include "checkStatus.h"
#include "imapWatch.h"
#include "pelkMailServer.h"

#include <LayerServerAddress.h>

#include <cstring>

namespace {

const uint16 kPop3Port = 110;
const uint16 kPop3sPort = 995;
const uint16 kImapPort = 143;
const uint16 kImapsPort = 993;

}  // namespace

mailConnection::mailConnection(pelkMailServer& record, checkStatus& status, certificateTrust& trust,
	imapWatch& watch)
	: fRecord(record),
	  fStatus(status),
	  fTrust(trust),
	  fWatch(watch),
	  fReceiveLimit(-1),
	  fSecured(false)
{
}

// The connection of this check takes the time limits in force now and the
// mailbox's pinned certificate.
void
mailConnection::openSocket()
{
	sendStatus("Opening Socket");
	checkStatus::trace("openSocket()");
	fRecord.locker.Lock();
	BString pin(fRecord.certificate);
	// Anything but "none" is secured: an unknown word never means the clear.
	fSecured = fRecord.security != "none";
	fRecord.locker.Unlock();
	fRecord.connection.SetLimits(LayerConnection::DefaultLimits());
	fReceiveLimit = -1;
	fRecord.connection.SetPinnedCertificate(pin.String());
}

void
mailConnection::connectToServer(const char* host)
{
	sendStatus("Connecting to Server");
	BString trace("connectToServer for ");
	trace << host;
	checkStatus::trace(trace.String());

	fRecord.locker.Lock();
	bool implicitTLS = fSecured && fRecord.security != "starttls";
	fRecord.locker.Unlock();
	LayerServerAddress address = LayerServerAddress::parse(host, DefaultPort(implicitTLS));
	if (!address.isValid()) {
		fStatus.fail("BAD SERVER ADDRESS");
		return;
	}
	bool success = fRecord.connection.Connect(address.host.String(), address.port) == B_OK;
	if (!success)
		fStatus.fail(fRecord.connection.ErrorText());
	else if (implicitTLS)
		success = startTls();
	fRecord.locker.Lock();
	fRecord.connected = success;
	fRecord.locker.Unlock();
}

void
mailConnection::closeSocket()
{
	sendStatus("Closing Socket");
	checkStatus::trace("closeSocket() ");
	fRecord.locker.Lock();
	fRecord.connected = false;
	fRecord.locker.Unlock();
	fRecord.connection.Close();
}

bool
mailConnection::sendBytes(const char* bytes, size_t length)
{
	return fRecord.connection.Write(bytes, length) == B_OK;
}

// The waits take their limit from the call: the reply limit, or for the
// wait in IDLE the time until it is renewed, which the watch's wake-up
// (a due tick, a hang-up) ends early.
ssize_t
mailConnection::receiveBytes(char* buffer, size_t size, bigtime_t limit)
{
	bool idle = limit == kUntilWoken;
	if (idle)
		limit = fWatch.untilRenewal();
	if (limit != fReceiveLimit) {
		LayerConnection::Limits limits = LayerConnection::DefaultLimits();
		limits.reply = limit;
		fRecord.connection.SetLimits(limits);
		fReceiveLimit = limit;
	}
	LayerConnection& connection = fRecord.connection;
	ssize_t received =
		idle ? connection.ReadUntilWoken(buffer, size) : connection.Read(buffer, size);
	if (received >= 0)
		return received;
	const char* cause = connection.ErrorText();
	bool silent = strcmp(cause, "TIMED OUT") == 0 || strcmp(cause, "WOKEN") == 0;
	return silent ? kTimedOut : kFailed;
}

// TLS on the connection, at once for an implicit TLS mailbox or after the
// server accepted STARTTLS (causes posted).
bool
mailConnection::startTls()
{
	sendStatus("Securing Connection");
	LayerConnection& connection = fRecord.connection;
	if (connection.StartTLS() == B_OK)
		return true;
	fStatus.fail(connection.ErrorText());
	if (connection.CertificateRefused())
		fTrust.noteRefused(connection.Fingerprint().String(), connection.ErrorText());
	return false;
}

const char*
mailConnection::failure()
{
	return fRecord.connection.ErrorText();
}

void
mailConnection::sendStatus(const char* text)
{
	fStatus.post(text);
}

mailLink::WaitEnd
mailConnection::idleWaitEnd()
{
	return fWatch.waitEnd();
}

uint16
mailConnection::DefaultPort(bool implicitTLS)
{
	fRecord.locker.Lock();
	bool imap = fRecord.protocol == 'IMAP';
	fRecord.locker.Unlock();
	if (imap)
		return implicitTLS ? kImapsPort : kImapPort;
	return implicitTLS ? kPop3sPort : kPop3Port;
}
