// newMailTeller: how a mailbox record tells of new mail: its alert sound,
// read and played to its end in a thread of its own (the caller holds the
// main window's lock, and a sound file may be large or a FIFO), and the
// desktop notification ("N new messages"; one line per message, "Sender —
// Subject", newest first, at most kMaxLines and then "and N more", or
// "HOST: M in all" when the record has no previews; and an "Open" that runs
// the record's command line when it has one).
//
// It reads the record's counts, host name and command line under the
// record's lock, taken inside and let go before the notification is shown.
#ifndef PELK_NEW_MAIL_TELLER_H
#define PELK_NEW_MAIL_TELLER_H

#include <Messenger.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class headerSummary;
class pelkMailServer;

class newMailTeller {
public:
	static void playAlert(const char* path);
	// A tag no other record has had: tells a notification's "Open" apart
	// from those of other records.
	static uint32 nextNotificationTag();
	// When the record's last check counted new mail; "Open" goes to window.
	// A record that keeps mail new until seen and has none unseen has its
	// notification withdrawn instead.
	static void notifyNewMail(pelkMailServer& record, const BMessenger& window);
	static void withdraw(pelkMailServer& record);

	static constexpr int32 kMaxLines = 5;
	// The body for found new messages of which previews are the newest.
	static std::string previewLines(const std::vector<headerSummary>& previews, int32 found);

private:
	static int32 alert_player(void* data);
};

#endif
