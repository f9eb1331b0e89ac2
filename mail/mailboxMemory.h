// mailboxMemory: the identifiers a mailbox record keeps across runs. Those
// of the last good check, and its unseen-new ones, are written to the cache folder under the
// mailbox's key (protocol, host name, user name; identifierCache) and read
// back when the record is made or its key changes, so the first check
// after a start counts only what arrived meanwhile.
//
// A check keeps the key it began with: what it found belongs to that key
// only, and is dropped when an edit changed the key meanwhile.
//
// It touches its own fields and the record's key and identifiers. Its
// fields are guarded by the record's lock, taken inside; a cache file is
// read and written, and the identifiers formatted, with that lock free
// (drawing the row needs it). A file is written under a lock of its own,
// which leaving the list waits for.
#ifndef PELK_MAILBOX_MEMORY_H
#define PELK_MAILBOX_MEMORY_H

#include "folderStatus.h"

#include <Locker.h>
#include <String.h>
#include <SupportDefs.h>

#include <map>
#include <string>

class identifierList;
class pelkMailServer;

class mailboxMemory {
public:
	explicit mailboxMemory(pelkMailServer& record);

	BString cacheName();
	bool keyChanged();
	// The cached identifiers of the key as it stands now (or none) into
	// ids, the unseen-new ones among them into unseen; with the record
	// unlocked.
	void readCached(identifierList* ids, identifierList* unseen);
	// With the record locked: the identifiers are the key's as it stands
	// now, as written.
	void startKey();
	BString takeLeftCacheName();
	// Waits for a cache write under way: once the row has left, none is
	// made.
	void leaveList();
	bool inList();
	// With the record locked: a check begins with the key as it stands.
	void beginCheck();
	// With the record locked: whether the key is still the one the check
	// began with.
	bool keyKept();
	// Whether what the check found is still the row's to show and keep: the
	// row is in the list and its key is the one the check began with.
	bool resultWanted();
	// The record's identifiers changed: the cache is to be written.
	void noteChanged();
	// After a good check whose identifiers changed: they replace the cached
	// ones of the mailbox's key.
	void saveCache();
	// After the user looked at the mailbox: the emptied unseen-new set is
	// written with the identifiers; with the record unlocked.
	void saveSeen();
	// With the record locked: the status each IMAP folder had at the last
	// check that counted it (kept for this run only: a start examines
	// every folder once).
	std::map<std::string, folderStatus> folderStatuses;

private:
	void CopyUnseen(identifierList* unseen);
	void Write(const BString& name, const std::string& bytes, uint64 taken);

	pelkMailServer& fRecord;
	BString fKeyCache;   // cache name of the key the identifiers belong to
	BString fLeftCache;  // cache name before the last startKey
	BString fCheckKey;   // cache name of the key the running check began with
	bool fStale;         // the identifiers changed since they were written
	bool fInList;
	bool fOut;         // a check has the identifiers out of the record
	uint64 fTaken;     // copies of the identifiers taken to be written
	BLocker fWriting;  // held while a cache file is written
	uint64 fWritten;   // the latest copy written; guarded by fWriting
};

#endif
