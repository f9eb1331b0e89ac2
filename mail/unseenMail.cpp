/*
 * Keeps the list of unseen identifiers by building a filtered copy and swapping it in. An update
 * follows the listing's order, so identifiers the server no longer lists drop out.
 */
#include "unseenMail.h"

#include <vector>

int32
unseenMail::count() const
{
	return fIds.count();
}

const identifierList&
unseenMail::identifiers() const
{
	return fIds;
}

void
unseenMail::update(const identifierList& listing, const identifierList& before, int32 grown)
{
	std::vector<bool> kept = listing.heldBy(fIds);
	// Counted by growth, before need not be searched.
	std::vector<bool> known = grown >= 0 ? std::vector<bool>() : listing.heldBy(before);
	identifierList next;
	for (int32 i = 0; i < listing.count(); i++) {
		// With 10 messages listed and grown 2, indexes 8 and 9 count as new; a negative grown
		// compares with before instead.
		bool counted = grown >= 0 ? i >= listing.count() - grown : !known[i];
		if (kept[i] || counted)
			next.appendFrom(listing, i);
	}
	fIds.swap(next);
}

void
unseenMail::keepOnly(const identifierList& unread)
{
	std::vector<bool> stays = fIds.heldBy(unread);
	identifierList next;
	for (int32 i = 0; i < fIds.count(); i++) {
		if (stays[i])
			next.appendFrom(fIds, i);
	}
	fIds.swap(next);
}

void
unseenMail::clear()
{
	fIds.clear();
}

void
unseenMail::swap(identifierList& cached)
{
	fIds.swap(cached);
}
