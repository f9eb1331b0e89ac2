// mailboxMemory: the identifiers a mailbox record keeps across runs. Those
// of the last good check are written to the cache folder under the
// mailbox's key (protocol, host name, user name; identifierCache) and read
// back when the record is made or its key changes, so the first check
// after a start counts only what arrived meanwhile.
//
// It touches its own fields and reads the record's key and identifiers.
// Its fields are guarded by the record's lock, taken inside; the cache file
// is written with no lock held.
#ifndef PELK_MAILBOX_MEMORY_H
#define PELK_MAILBOX_MEMORY_H

#include <String.h>

class identifierList;
class pelkMailServer;

class mailboxMemory {
public:
	explicit mailboxMemory(pelkMailServer& record);

	BString cacheName();
	bool keyChanged();
	// With the record locked: the cached identifiers of the key as it
	// stands now (or none) into ids.
	void readForKey(identifierList* ids);
	BString takeLeftCacheName();
	void leaveList();
	// The record's identifiers changed: the cache is to be written.
	void noteChanged();
	// After a good check whose identifiers changed: they replace the cached
	// ones of the mailbox's key.
	void saveCache();

private:
	pelkMailServer& fRecord;
	BString fKeyCache;   // cache name of the key the identifiers belong to
	BString fLeftCache;  // cache name before the last readForKey
	bool fStale;         // the identifiers changed since they were written
	bool fInList;
};

#endif
