// folderStatus: what STATUS says of an IMAP folder: its messages, the UID
// its next message will have, the UIDVALIDITY and, where unread mail is
// counted, its unread messages. A folder whose status is as it was has the
// messages it had: no new mail, none gone, none read elsewhere (as far as
// the count shows).
#ifndef PELK_FOLDER_STATUS_H
#define PELK_FOLDER_STATUS_H

#include <SupportDefs.h>

struct folderStatus {
	uint32 messages = 0;
	uint32 uidNext = 0;
	uint32 uidValidity = 0;
	uint32 unseen = 0;

	bool operator==(const folderStatus&) const = default;
};

#endif
