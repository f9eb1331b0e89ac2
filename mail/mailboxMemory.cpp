#include "mailboxMemory.h"

#include "identifierCache.h"
#include "pelkMailServer.h"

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
mailboxMemory::readForKey(identifierList* ids)
{
	BString name = cacheName();
	if (fKeyCache.Length() > 0 && name != fKeyCache)
		fLeftCache = fKeyCache;
	fKeyCache = name;
	identifierCache::read(name, ids);
	fStale = false;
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
	fRecord.locker.Lock();
	fInList = false;
	fRecord.locker.Unlock();
}

void
mailboxMemory::noteChanged()
{
	fRecord.locker.Lock();
	fStale = true;
	fRecord.locker.Unlock();
}

void
mailboxMemory::saveCache()
{
	fRecord.locker.Lock();
	bool save = fStale && fInList;
	BString name = identifierCache::nameFor(fRecord.protocol, fRecord.hostName, fRecord.userName);
	std::string bytes = save ? identifierCache::format(fRecord.idList) : std::string();
	fStale = false;
	fRecord.locker.Unlock();
	if (save && identifierCache::write(name, bytes) != B_OK)
		noteChanged();
}
