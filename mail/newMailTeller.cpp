/*
 * Tells the user of new mail through desktop notifications and plays alert sounds on threads of
 * their own. After a check, notifyNewMail gathers the text and hints under the record's lock, then
 * shows or withdraws the notification with the lock free. The record's notificationTag ties Show,
 * Close and the open message to one mailbox.
 */
#include "newMailTeller.h"

#include "classSound.h"
#include "pelkMailServer.h"

#include <LayerDesktopNotifier.h>
#include <Message.h>
#include <String.h>
#include <OS.h>

#include <atomic>

namespace {

// Made once and never destroyed: check threads may still show one while
// the process exits.
LayerDesktopNotifier&
Notifier()
{
	static LayerDesktopNotifier* notifier = new LayerDesktopNotifier("Pelk", "pelk");
	return *notifier;
}

}  // namespace

void
newMailTeller::playAlert(const char* path)
{
	if (path[0] == '\0')
		return;
	// The thread may outlive the caller's path, so it gets a heap copy, which alert_player
	// deletes, or this method when no thread was spawned.
	BString* file = new BString(path);
	thread_id player = spawn_thread(alert_player, "alert_player", B_LOW_PRIORITY, file);
	if (player < 0)
		delete file;
	else
		resume_thread(player);
}

// Reads and plays the sound, and keeps it alive until it has ended.
int32
newMailTeller::alert_player(void* data)
{
	BString* path = static_cast<BString*>(data);
	classSound sound(path->String(), "Pelk");
	delete path;
	sound.PlaySound();
	while (sound.IsPlaying())
		snooze(20000);
	return 0;
}

std::string
newMailTeller::previewLines(const std::vector<headerSummary>& previews, int32 found)
{
	std::string lines;
	int32 shown = 0;
	for (; shown < (int32)previews.size() && shown < kMaxLines; shown++) {
		if (shown > 0)
			lines += '\n';
		lines += previews[shown].line();
	}
	// With 12 found and 5 lines shown, the text ends in "and 7 more".
	if (found > shown)
		lines.append("\nand ").append(std::to_string(found - shown)).append(" more");
	return lines;
}

void
newMailTeller::withdraw(pelkMailServer& record)
{
	Notifier().Close(record.notificationTag);
}

uint32
newMailTeller::nextNotificationTag()
{
	static std::atomic<uint32> last{0};
	// Check threads of several mailboxes may ask at once; the first tag is 1.
	return ++last;
}

void
newMailTeller::notifyNewMail(pelkMailServer& record, const BMessenger& window)
{
	record.locker.Lock();
	int32 found = record.newCount;
	BString body = record.shownName();
	body << ": ";
	if (!record.newInFolders.empty())
		body << record.newInFolders.c_str() << ", ";
	body << record.totalCount << " in all";
	if (!record.previews.empty())
		body = previewLines(record.previews, found).c_str();
	bool canOpen = record.commandLine.Length() > 0;
	LayerDesktopNotifier::Hints hints{};
	hints.category = "email.arrived";
	hints.desktopEntry = "pelk";
	hints.suppressSound = record.soundPath.Length() > 0;
	// No new mail alone leaves an earlier notification up; an emptied unseen set under keepNew
	// withdraws it, even when found is above zero.
	bool allSeen = record.keepNew && record.unseen.count() == 0;
	record.locker.Unlock();
	if (allSeen)
		withdraw(record);
	if (found <= 0 || allSeen)
		return;
	BString summary;
	summary << found << (found == 1 ? " new message" : " new messages");
	BMessage open('NtOp');
	open.AddInt32("pelk:mailbox", (int32)record.notificationTag);
	Notifier().Show(record.notificationTag, summary.String(), body.String(),
		canOpen ? "Open" : NULL, window, &open, hints);
}
