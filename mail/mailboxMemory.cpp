#include "mailboxMemory.h"

#include "identifierCache.h"
#include "identifierList.h"
#include "pelkMailServer.h"

#include <Autolock.h>

mailboxMemory::mailboxMemory(pelkMailServer& record)
	: fRecord(record),
	  fStale(false),
	  fInList(true),
	  fOut(false),
	  fTaken(0),
	  fWritten(0)
{
}

BString
mailboxMemory::cacheName()
{
	fRecord.locker.Lock();
	BString name = identifierCache::nameFor(fRecord.protocol, fRecord.hostName, fRecord.userName);
	fRecord.locker.Unlock();
	return name;
}

bool
mailboxMemory::keyChanged()
{
	return cacheName() != fKeyCache;
}

void
mailboxMemory::readCached(identifierList* ids, identifierList* unseen)
{
	identifierCache::read(cacheName(), ids, unseen);
}

void
mailboxMemory::startKey()
{
	BString name = cacheName();
	if (fKeyCache.Length() > 0 && name != fKeyCache)
		fLeftCache = fKeyCache;
	fKeyCache = name;
	fStale = false;
	folderStatuses.clear();
}

BString
mailboxMemory::takeLeftCacheName()
{
	fRecord.locker.Lock();
	BString name(fLeftCache);
	fLeftCache = "";
	fRecord.locker.Unlock();
	return name;
}

void
mailboxMemory::leaveList()
{
	BAutolock writing(fWriting);
	fRecord.locker.Lock();
	fInList = false;
	fRecord.locker.Unlock();
}

bool
mailboxMemory::inList()
{
	fRecord.locker.Lock();
	bool in = fInList;
	fRecord.locker.Unlock();
	return in;
}

void
mailboxMemory::beginCheck()
{
	fCheckKey = cacheName();
}

bool
mailboxMemory::keyKept()
{
	return cacheName() == fCheckKey;
}

bool
mailboxMemory::resultWanted()
{
	fRecord.locker.Lock();
	bool wanted = fInList && keyKept();
	fRecord.locker.Unlock();
	return wanted;
}

void
mailboxMemory::noteChanged()
{
	fRecord.locker.Lock();
	fStale = true;
	fRecord.locker.Unlock();
}

// The identifiers are taken out of the record while they are formatted;
// the unseen-new ones (few) are copied, as the user may look meanwhile.
void
mailboxMemory::saveCache()
{
	identifierList saved, unseen;
	fRecord.locker.Lock();
	bool save = fStale && fInList && keyKept();
	uint64 taken = 0;
	if (save) {
		saved.swap(fRecord.idList);
		CopyUnseen(&unseen);
		taken = ++fTaken;
		fOut = true;
	}
	fStale = false;
	fRecord.locker.Unlock();
	if (!save)
		return;
	std::string bytes = identifierCache::format(saved, unseen);
	fRecord.locker.Lock();
	fOut = false;
	// An edit meanwhile has put the new key's identifiers in the record.
	save = keyKept();
	if (save)
		fRecord.idList.swap(saved);
	fRecord.locker.Unlock();
	if (save)
		Write(fCheckKey, bytes, taken);
}

// The user's look is kept at once, not at the next check: Pelk may quit
// before it. The identifiers are copied, as a check may be using them;
// while a check has them out, its own save follows the look.
void
mailboxMemory::saveSeen()
{
	identifierList saved, unseen;
	fRecord.locker.Lock();
	bool save = fStale && !fOut && fInList && cacheName() == fKeyCache;
	uint64 taken = 0;
	if (save) {
		for (int32 i = 0; i < fRecord.idList.count(); i++)
			saved.appendFrom(fRecord.idList, i);
		CopyUnseen(&unseen);
		taken = ++fTaken;
		fStale = false;
	}
	BString name(fKeyCache);
	fRecord.locker.Unlock();
	if (save)
		Write(name, identifierCache::format(saved, unseen), taken);
}

void
mailboxMemory::CopyUnseen(identifierList* unseen)
{
	for (int32 i = 0; i < fRecord.unseen.count(); i++)
		unseen->appendFrom(fRecord.unseen.identifiers(), i);
}

// Writes what was taken from the record as the taken-th copy, unless a
// later copy is written already (the look's and a check's may cross), the
// row has left or its key is another by now.
void
mailboxMemory::Write(const BString& name, const std::string& bytes, uint64 taken)
{
	BAutolock writing(fWriting);
	fRecord.locker.Lock();
	bool wanted = fInList && cacheName() == name && taken > fWritten;
	fRecord.locker.Unlock();
	if (!wanted)
		return;
	if (identifierCache::write(name, bytes) == B_OK)
		fWritten = taken;
	else
		noteChanged();
}
