// unseenMail: the messages of a mailbox that came since the user last
// looked at it, for "Keep mail new until seen": their identifiers, as the
// mailbox's listing gives them. Each check adds what it counted as new and
// drops what has left the mailbox; on IMAP what has been read elsewhere
// leaves as well; looking at the mailbox empties it. The mailbox's cache
// file keeps it across runs.
//
// Not locked: the mailbox record guards it.
#ifndef PELK_UNSEEN_MAIL_H
#define PELK_UNSEEN_MAIL_H

#include "identifierList.h"

#include <SupportDefs.h>

class unseenMail {
public:
	int32 count() const;
	const identifierList& identifiers() const;

	// After a check whose listing is listing, where the mailbox held before
	// before it: the identifiers not in before join (all of them when
	// before is empty, as the check counts them), and those not in listing
	// leave. grown >= 0: the check counted by the total's growth, and the
	// last grown identifiers of listing join instead.
	void update(const identifierList& listing, const identifierList& before, int32 grown = -1);
	// Only the identifiers that unread holds stay (those of the messages
	// not read yet, elsewhere too).
	void keepOnly(const identifierList& unread);
	// The user has looked at the mailbox.
	void clear();
	// Takes the identifiers read from the cache (and gives the old ones back).
	void swap(identifierList& cached);

private:
	identifierList fIds;
};

#endif
