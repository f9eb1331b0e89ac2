#include "certificateTrust.h"

#include "pelkMailServer.h"

#include <Alert.h>
#include <Application.h>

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
	BString fingerprint(fRefused), cause(fRefusedCause), host(fRecord.hostName);
	bool ask = !fingerprint.IsEmpty() && fingerprint != fAsked;
	if (ask)
		fAsked = fingerprint;
	fRecord.locker.Unlock();
	if (!ask)
		return false;

	BAlert* alert = new BAlert("", Question(host, fingerprint, cause).String(), "Trust", "Cancel",
		NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	if (alert->Go() != 0)
		return false;

	fRecord.locker.Lock();
	fRecord.certificate = fingerprint;
	fRecord.locker.Unlock();
	be_app_messenger.SendMessage('SvSr');
	return true;
}

BString
certificateTrust::Question(const BString& host, const BString& fingerprint, const BString& cause)
{
	BString text(host);
	text << ": " << cause << "\n\nSHA-256 fingerprint of its certificate:\n";
	for (int32 i = 0; i < fingerprint.Length(); i += 4) {
		text.Append(fingerprint.String() + i, 4);
		text << (i % 32 == 28 ? "\n" : " ");
	}
	text << "\nTrust this certificate for this mailbox?";
	return text;
}
