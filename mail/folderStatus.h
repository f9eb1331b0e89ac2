// folderStatus: what STATUS says of an IMAP folder: its messages, the UID
// its next message will have, and the UIDVALIDITY. A folder whose status
// is as it was has the messages it had: no new mail, none gone.
#ifndef PELK_FOLDER_STATUS_H
#define PELK_FOLDER_STATUS_H

#include <SupportDefs.h>

struct folderStatus {
	uint32 messages = 0;
	uint32 uidNext = 0;
	uint32 uidValidity = 0;

	bool operator==(const folderStatus&) const = default;
};

#endif
