// certificateTrust: the question whether to trust a certificate the check
// refused, asked once for each certificate: the connection notes the
// refused one, and after the check, with its connection closed, the user
// chooses Trust or Cancel. Trust pins the certificate in the record and has
// the settings saved at once.
//
// It touches its own fields and the record's host name and certificate,
// under the record's lock, taken inside; the lock is never held while the
// alert waits.
#ifndef PELK_CERTIFICATE_TRUST_H
#define PELK_CERTIFICATE_TRUST_H

#include <String.h>

class pelkMailServer;

class certificateTrust {
public:
	explicit certificateTrust(pelkMailServer& record);

	// A connection begins: no certificate refused yet.
	void forget();
	void noteRefused(const char* fingerprint, const char* cause);
	// True when the user chose to trust the refused certificate: the check
	// then runs again.
	bool askToTrust();

private:
	BString Question(const BString& host, const BString& fingerprint, const BString& cause);

	pelkMailServer& fRecord;
	BString fRefused;  // fingerprint of the last connection's refused one
	BString fRefusedCause;
	BString fAsked;  // the fingerprint the user was last asked to trust
};

#endif
