// imapFolderCheck: the count of an IMAP mailbox that watches several
// folders, on one signed-in session: STATUS of each folder, then EXAMINE
// and UID SEARCH ALL only of those whose status changed since the last
// check; an unchanged folder keeps the identifiers it had. The counts are
// the folders' sums. A folder the server does not have (or no longer has:
// renamed away) is the check's error, naming it, and the other folders
// still count. The newest new messages of each folder examined are
// previewed while it is open, marked with their folder. Where the session
// counts unread mail, STATUS asks for UNSEEN too, so a message read
// elsewhere changes its folder's status: the folder is examined and its
// unread messages searched; an unchanged folder keeps those unread before.
//
// It touches only its own fields and the session; the caller hands it
// what the record had and stores what it found.
#ifndef PELK_IMAP_FOLDER_CHECK_H
#define PELK_IMAP_FOLDER_CHECK_H

#include "folderStatus.h"
#include "headerSummary.h"
#include "identifierList.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

class checkStatus;
class imapCheck;

class imapFolderCheck {
public:
	using Statuses = std::map<std::string, folderStatus>;

	imapFolderCheck(imapCheck& session, checkStatus& status);

	// before: the identifiers of the last check, unreadBefore those of them
	// still unread; statuses: the folders' then, replaced by those of now.
	// False when the session failed.
	bool count(const std::vector<std::string>& folders, const identifierList& before,
		const identifierList& unreadBefore, Statuses* statuses, bool previews);

	// Where the server offers NOTIFY: from now on it tells the session of
	// every change in the folders, during IDLE too.
	static void watchAll(imapCheck& session, const std::vector<std::string>& folders);
	// "2 new in Work" for new mail outside the INBOX; empty otherwise.
	static std::string newIn(const std::string& folder, int32 found);

	identifierList& identifiers() { return fIds; }
	// Where the session counts unread mail: the unread among them.
	identifierList& unread() { return fUnread; }
	int32 total() const { return (int32)std::min<int64>(fTotal, INT32_MAX); }
	// The newest new messages of all folders, newest first.
	const std::vector<headerSummary>& previews() const { return fPreviews; }
	// "2 new in Work, 1 new in INBOX" when new mail came outside the
	// INBOX; empty otherwise.
	const std::string& newInFolders() const { return fNewIn; }

private:
	bool Examine(const std::string& folder, const identifierList& before, bool previews);
	void NoteNew(const std::string& folder, int32 found);

	imapCheck& fSession;
	checkStatus& fStatus;
	identifierList fIds;
	identifierList fUnread;
	int64 fTotal;
	std::vector<headerSummary> fPreviews;
	std::string fNewIn;
	bool fNewOutsideInbox;
};

#endif
