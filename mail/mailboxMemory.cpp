#include "mailboxMemory.h"

#include "identifierCache.h"
#include "identifierList.h"
#include "pelkMailServer.h"

#include <Autolock.h>

mailboxMemory::mailboxMemory(pelkMailServer& record) : fRecord(record), fStale(false), fInList(true)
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
	if (save) {
		saved.swap(fRecord.idList);
		for (int32 i = 0; i < fRecord.unseen.count(); i++)
			unseen.appendFrom(fRecord.unseen.identifiers(), i);
	}
	fStale = false;
	fRecord.locker.Unlock();
	if (!save)
		return;
	std::string bytes = identifierCache::format(saved, unseen);
	fRecord.locker.Lock();
	// An edit meanwhile has put the new key's identifiers in the record.
	save = keyKept();
	if (save)
		fRecord.idList.swap(saved);
	fRecord.locker.Unlock();
	if (!save)
		return;

	BAutolock writing(fWriting);
	if (resultWanted() && identifierCache::write(fCheckKey, bytes) != B_OK)
		noteChanged();
}
