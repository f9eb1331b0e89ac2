#include "certificateTrust.h"

#include "pelkMailServer.h"

#include <Alert.h>
#include <Application.h>

#include <cctype>

const char* const certificateTrust::kDeclinedResult =
	"certificate not trusted (Edit the mailbox to be asked again)";

// Two lines of 16 pairs fit the alert's width.
static const int32 kPairsPerLine = 16;

certificateTrust::certificateTrust(pelkMailServer& record) : fRecord(record)
{
}

void
certificateTrust::forget()
{
	fRecord.locker.Lock();
	fRefused = "";
	fRecord.locker.Unlock();
}

void
certificateTrust::noteRefused(const char* fingerprint, const char* cause)
{
	fRecord.locker.Lock();
	fRefused = fingerprint;
	fRefusedCause = cause;
	fRecord.locker.Unlock();
}

bool
certificateTrust::askToTrust()
{
	fRecord.locker.Lock();
	BString fingerprint(fRefused), cause(fRefusedCause);
	BString title("Pelk: certificate of ");
	title << fRecord.hostName;
	bool ask = !fingerprint.IsEmpty() && fingerprint != fAsked;
	if (ask)
		fAsked = fingerprint;
	BString question = ask ? Question(fingerprint, cause) : BString();
	fRecord.locker.Unlock();
	if (!ask)
		return false;

	BAlert* alert = new BAlert(title.String(), question.String(), "Trust", "Cancel", NULL,
		B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	if (alert->Go() != 0)
		return false;

	fRecord.locker.Lock();
	fRecord.certificate = fingerprint;
	fRecord.locker.Unlock();
	be_app_messenger.SendMessage('SvSr');
	return true;
}

bool
certificateTrust::declined()
{
	fRecord.locker.Lock();
	bool declined = !fRefused.IsEmpty() && fRefused == fAsked && fRecord.certificate != fRefused;
	fRecord.locker.Unlock();
	return declined;
}

void
certificateTrust::forgetAnswer()
{
	fRecord.locker.Lock();
	fAsked = "";
	fRecord.locker.Unlock();
}

// With the record locked.
BString
certificateTrust::Question(const BString& fingerprint, const BString& cause)
{
	BString text("The mailbox ");
	if (!fRecord.name.IsEmpty())
		text << fRecord.name << ", ";
	text << fRecord.userName << " on " << fRecord.hostName << " ("
		 << (fRecord.protocol == 'IMAP' ? "IMAP" : "POP3") << "): " << cause
		 << "\n\nSHA-256 fingerprint of the server's certificate:\n"
		 << opensslFingerprint(fingerprint, kPairsPerLine)
		 << "\n\nTrust this certificate for this mailbox?";
	return text;
}

BString
certificateTrust::opensslFingerprint(const BString& hex, int32 pairsPerLine)
{
	BString text;
	for (int32 i = 0; i + 1 < hex.Length(); i += 2) {
		if (i > 0)
			text << ((i / 2) % pairsPerLine == 0 ? ":\n" : ":");
		text << (char)toupper((unsigned char)hex[i]) << (char)toupper((unsigned char)hex[i + 1]);
	}
	return text;
}
