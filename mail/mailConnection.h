// mailConnection: the record's LayerConnection behind the mailLink its
// sessions use. It opens the connection with the time limits in force and
// the mailbox's pinned certificate, connects to the host text's address
// (the protocol's default port unless the text gives one; 995 and 993 for
// implicit TLS), sets up TLS (noting a refused certificate for the trust
// question), and receives within the limit each read asks for. Statuses go
// to the check's checkStatus, the wait's end is the imapWatch's.
//
// It touches the record's connection and `connected`, and reads its
// protocol, security and certificate under the record's lock, taken inside
// and never held while the network is waited on. The connection itself is
// the check thread's own.
#ifndef PELK_MAIL_CONNECTION_H
#define PELK_MAIL_CONNECTION_H

#include "mailLink.h"

class certificateTrust;
class checkStatus;
class imapWatch;
class pelkMailServer;

class mailConnection : public mailLink {
public:
	mailConnection(pelkMailServer& record, checkStatus& status, certificateTrust& trust,
		imapWatch& watch);

	void openSocket();
	// Sets the record's `connected`: whether the connection (and its TLS
	// for an implicit TLS mailbox) stands.
	void connectToServer(const char* host);
	void closeSocket();
	// Whether the mailbox is "tls" or "starttls" (anything but "none").
	bool secured() const { return fSecured; }

	bool sendBytes(const char* bytes, size_t length) override;
	ssize_t receiveBytes(char* buffer, size_t size, bigtime_t limit) override;
	bool startTls() override;
	const char* failure() override;
	void sendStatus(const char* text) override;
	WaitEnd idleWaitEnd() override;

private:
	uint16 DefaultPort(bool implicitTLS);

	pelkMailServer& fRecord;
	checkStatus& fStatus;
	certificateTrust& fTrust;
	imapWatch& fWatch;
	bigtime_t fReceiveLimit;  // the reply limit the connection has now
	bool fSecured;
};

#endif
