/*
 * Sums identifiers, unread identifiers, message totals and previews over several folders of one
 * session. For each folder count() either carries over the entries of the last check or calls
 * Examine(), which must take the session's UIDs and headers before the next folder is examined.
 * Nothing resets the sums, so each count() needs a fresh object, and after false they cover only
 * the folders done so far.
 */
#include "imapFolderCheck.h"

#include "checkStatus.h"
#include "folderList.h"
#include "folderName.h"
#include "imapCheck.h"
#include "imapCommand.h"
#include "imapIdentifier.h"

#include <algorithm>

namespace {

// As many previews as a check of one folder fetches.
const int32 kMaxPreviews = 10;

}  // namespace

imapFolderCheck::imapFolderCheck(imapCheck& session, checkStatus& status)
	: fSession(session),
	  fStatus(status),
	  fTotal(0),
	  fNewOutsideInbox(false)
{
}

bool
imapFolderCheck::count(const std::vector<std::string>& folders, const identifierList& before,
	const identifierList& unreadBefore, Statuses* statuses, bool previews)
{
	Statuses now;
	for (const std::string& folder : folders) {
		folderStatus status;
		imapCheck::FolderAnswer answer = fSession.status(folder, &status);
		if (answer == imapCheck::kBroken)
			return false;
		if (answer == imapCheck::kNoFolder) {
			std::string cause = "Folder \"" + folder + "\": " + fSession.refusal();
			fStatus.fail(cause.c_str());
			// A refused folder gets no entry in now, so if it comes back later it has no last
			// status and is examined again.
			continue;
		}
		auto last = statuses->find(folder);
		if (last != statuses->end() && last->second == status) {
			imapIdentifier::appendFolder(before, folder, &fIds);
			imapIdentifier::appendFolder(unreadBefore, folder, &fUnread);
			fTotal += status.messages;
		} else if (!Examine(folder, before, previews)) {
			return false;
		}
		// This status was taken before Examine(). A message that arrives in between may be counted
		// already, but the next STATUS then differs and the folder is examined once more, rather
		// than the message being missed.
		now[folder] = status;
	}
	// Swapped only once all folders are through: after a failed session the caller keeps the old
	// statuses, and the folders that changed still count as changed at the next check.
	statuses->swap(now);
	// Newest first across the folders, as many as one folder would show.
	std::stable_sort(fPreviews.begin(), fPreviews.end(),
		[](const headerSummary& a, const headerSummary& b) { return a.date > b.date; });
	if ((int32)fPreviews.size() > kMaxPreviews)
		fPreviews.resize(kMaxPreviews);
	// NoteNew() also collects the INBOX, which is worth naming only beside another folder; with
	// new mail in the INBOX alone the text is dropped here.
	if (!fNewOutsideInbox)
		fNewIn.clear();
	return true;
}

// EXAMINE and UID SEARCH ALL of a folder whose status changed, and the
// headers of its newest new messages.
bool
imapFolderCheck::Examine(const std::string& folder, const identifierList& before, bool previews)
{
	if (!fSession.examine(folder) || !fSession.count())
		return false;
	identifierList found, known;
	imapIdentifier::append(folder, fSession.uidValidity(), fSession.uids(), &found);
	// The UIDVALIDITY is part of each identifier, so when it changes from 7 to 8, "Work/7.12" no
	// longer matches "Work/8.12" and the whole folder counts as new.
	imapIdentifier::appendFolder(before, folder, &known);
	// Before a first check all is new, as in a mailbox of one folder.
	NoteNew(folder, before.isEmpty() ? found.count() : found.countMissingFrom(known));
	std::vector<uint32> uids;
	if (previews) {
		// The indexes are positions in found, which was filled from uids() one for one and in the
		// same order, so they select the matching UIDs.
		for (int32 index : found.lastMissingFrom(known, kMaxPreviews))
			uids.push_back(fSession.uids()[index]);
	}
	// A failed fetch has posted the check's error; the counts stand.
	fSession.fetchHeaders(uids);
	for (uint32 uid : uids) {
		auto header = fSession.headers().find(uid);
		if (header == fSession.headers().end())
			continue;
		fPreviews.push_back(
			headerSummary::fromHeader(header->second.data(), header->second.size()));
		fPreviews.back().folder = folder;
	}
	fIds.appendAll(found);
	if (fSession.countsUnseen())
		imapIdentifier::append(folder, fSession.uidValidity(), fSession.unseenUids(), &fUnread);
	fTotal += fSession.total();
	return true;
}

void
imapFolderCheck::NoteNew(const std::string& folder, int32 found)
{
	if (found <= 0)
		return;
	fNewOutsideInbox = fNewOutsideInbox || !folderList::isInbox(folder);
	fNewIn += (fNewIn.empty() ? "" : ", ") + std::to_string(found) + " new in " + folder;
}

void
imapFolderCheck::watchAll(imapCheck& session, const std::vector<std::string>& folders)
{
	std::vector<std::string> mailboxes(folders.size());
	// One name that cannot be encoded gives up NOTIFY for all the folders.
	for (size_t i = 0; i < folders.size(); i++)
		if (!folderName::encoded(folders[i], session.utf8Accepted(), &mailboxes[i]))
			return;
	if (session.offers("NOTIFY"))
		session.command(imapCommand::notifySet(mailboxes));
}

std::string
imapFolderCheck::newIn(const std::string& folder, int32 found)
{
	bool outside = found > 0 && !folderList::isInbox(folder);
	return outside ? std::to_string(found) + " new in " + folder : std::string();
}
