// certificateTrust: the question whether to trust a certificate the check
// refused, asked once for each certificate: the connection notes the
// refused one, and after the check, with its connection closed, the user
// chooses Trust or Cancel. Trust pins the certificate in the record and has
// the settings saved at once. Cancel holds until the mailbox is edited: the
// row's last result says so, and no check asks about that certificate
// again before.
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
	// Whether the last connection's refused certificate is one the user
	// would not trust.
	bool declined();
	// The mailbox was edited: a Cancel is forgotten, the next check asks.
	void forgetAnswer();

	// The last check's result after a Cancel.
	static const char* const kDeclinedResult;
	// A SHA-256 fingerprint (hex) as openssl x509 -fingerprint prints it,
	// upper case pairs joined by ":", broken after every pairsPerLine pairs.
	static BString opensslFingerprint(const BString& hex, int32 pairsPerLine);

private:
	BString Question(const BString& fingerprint, const BString& cause);

	pelkMailServer& fRecord;
	BString fRefused;  // fingerprint of the last connection's refused one
	BString fRefusedCause;
	BString fAsked;  // the fingerprint the user was last asked to trust
};

#endif
