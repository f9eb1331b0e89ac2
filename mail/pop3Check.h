// pop3Check: one POP3 session of the mail check (RFC 1939), over the
// connection a mailLink gives it: the greeting; for a secured mailbox STLS
// when asked (after CAPA; never skipped) and CAPA (RFC 2449), then USER,
// PASS, STAT and UIDL one at a time, or when the server offers PIPELINING
// in two writes, the login and then the counting; the CAPA and UIDL
// listings read to their "." within the listing bounds; then the headers
// of the messages asked (TOP n 0), in one write where PIPELINING is offered.
// With an access token, a secured session signs in by AUTH OAUTHBEARER or
// XOAUTH2 (RFC 5034; the mechanisms from CAPA's SASL line; the initial
// response on the line after the server's "+ "), then STAT and UIDL.
// Lines go through a pop3Wire, replies are read with pop3Reply.
//
// A failed step posts "**ERROR " and its cause (the server's text, the
// password replaced by "***") and the session is over. It touches only its
// own fields and takes no lock.
#ifndef PELK_POP3_CHECK_H
#define PELK_POP3_CHECK_H

#include "identifierList.h"
#include "mailLink.h"
#include "pop3Wire.h"
#include "saslOAuth.h"

#include <String.h>

#include <map>
#include <string>
#include <vector>

class pop3Check {
public:
	// What the capabilities read after TLS said of PIPELINING.
	enum Pipelining { kNotAsked, kOffered, kNotOffered };
	// What getMessages() signs in with.
	enum Secret { kPassword, kAccessToken };
	static const int32 kMaxListingLines = pop3Wire::kMaxListingLines;
	static const size_t kMaxListingBytes = pop3Wire::kMaxListingBytes;

	pop3Check(mailLink* link, bigtime_t replyLimit);

	// The whole exchange; false when it failed. secured: the connection is
	// or becomes TLS (startTls: by STLS); pipeliningKnown: the server
	// offered PIPELINING at the last check, so CAPA goes with the others.
	bool getMessages(const BString& user, const BString& secret, bool secured, bool startTls,
		bool pipeliningKnown, Secret kind = kPassword);
	// The last getMessages() failed because the server refused the token.
	bool tokenRefused() const { return fTokenRefused; }
	// The identifiers of the listing; its count is the message count.
	identifierList& identifiers() { return fIdentifiers; }
	Pipelining pipelining() const { return fPipelining; }
	// After getMessages: TOP n 0 of the messages at the listing's indexes,
	// each header kept up to headerSummary::kMaxHeader bytes. A refused TOP
	// gives no header; false when the connection failed (posted).
	bool fetchHeaders(const std::vector<int32>& indexes);
	// The headers the last fetchHeaders got, by listing index.
	const std::map<int32, std::string>& headers() const { return fHeaders; }

private:
	bool StartTlsIfAsked();
	bool ReadCapabilities(BString* names);
	bool ReadCapabilityReply(BString* names);
	void RememberPipelining(const BString& capabilities);
	bool ExchangeOneAtATime();
	bool ExchangeWithToken(const BString& user);
	bool Authenticate(const BString& user, saslOAuth::Mechanism mechanism);
	bool CountAndList();
	bool ExchangePipelined(bool withCapabilities);
	bool ReadBatchReply(BString* line, int32 repliesAfter, bool endsWithListing);
	bool ReadIdentifiers();
	bool ReadHeader(int32 index);

	mailLink* fLink;
	pop3Wire fWire;
	BString fUser;      // the USER command
	BString fPass;      // the PASS command
	BString fPassword;  // or the access token
	Pipelining fPipelining;
	bool fTokenRefused;
	identifierList fIdentifiers;
	std::vector<uint32> fNumbers;  // the message number of each identifier
	std::map<int32, std::string> fHeaders;
};

#endif
