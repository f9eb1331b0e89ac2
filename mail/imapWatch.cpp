#include "imapWatch.h"

#include "identifierList.h"
#include "imapCheck.h"
#include "pelkMailServer.h"

#include <charconv>

namespace {

// A connection the server drops in IDLE is replaced at once, unless it
// dropped it within this time (a server that ends every IDLE): then the
// pulse checks as without IDLE.
const bigtime_t kShortestIdle = 10000000;

}  // namespace

imapWatch::imapWatch(pelkMailServer& record)
	: fRecord(record),
	  fIdling(false),
	  fDue(false),
	  fHangingUp(false),
	  fEntered(0),
	  fSignInEnds(0),
	  fSigningInAgain(false)
{
}

void
imapWatch::beginCheck()
{
	fRecord.locker.Lock();
	fHangingUp = false;
	fRecord.locker.Unlock();
}

void
imapWatch::tick(bool intervalReached)
{
	fRecord.locker.Lock();
	if (intervalReached && fIdling)
		fDue = true;
	fRecord.locker.Unlock();
}

void
imapWatch::hangUp()
{
	fRecord.locker.Lock();
	fHangingUp = true;
	fRecord.locker.Unlock();
}

bool
imapWatch::waitsInIdle()
{
	fRecord.locker.Lock();
	bool waiting = fIdling;
	fRecord.locker.Unlock();
	return waiting;
}

// Each slice of the wait has the whole time limit again: the wait in IDLE
// has none.
mailLink::WaitEnd
imapWatch::waitEnd()
{
	fRecord.connection.RenewDeadline();
	fRecord.locker.Lock();
	fSigningInAgain = !fHangingUp && fSignInEnds > 0 && system_time() >= fSignInEnds;
	mailLink::WaitEnd end = fHangingUp || fSigningInAgain ? mailLink::kWaitStopped
		: fDue                                            ? mailLink::kWaitDue
														  : mailLink::kWaitOn;
	fDue = false;
	fRecord.locker.Unlock();
	return end;
}

void
imapWatch::enter(bigtime_t signInEnds)
{
	fEntered = system_time();
	fSignInEnds = signInEnds;
	SetIdling(true);
	fRecord.connection.RenewDeadline();
}

imapWatch::Round
imapWatch::wait(imapCheck* session)
{
	imapCheck::IdleEnd end = session->idle();
	SetIdling(false);
	if (end == imapCheck::kRefused)
		session->logout();
	if (end == imapCheck::kStopped && fSigningInAgain) {
		session->endIdle();
		session->logout();
		return kAgain;
	}
	if (end == imapCheck::kRefused || end == imapCheck::kStopped)
		return kOver;
	bool lost = end == imapCheck::kDropped;
	if (lost || !session->endIdle())
		return Again(lost) ? kAgain : kOver;
	return session->count() ? kCounted : kOver;
}

void
imapWatch::identifiers(const imapCheck& session, identifierList* list)
{
	char id[24];
	char* afterValidity = std::to_chars(id, id + sizeof id, session.uidValidity()).ptr;
	*afterValidity++ = '.';
	for (uint32 uid : session.uids()) {
		char* end = std::to_chars(afterValidity, id + sizeof id, uid).ptr;
		list->append(id, (int32)(end - id));
	}
}

void
imapWatch::SetIdling(bool waiting)
{
	fRecord.locker.Lock();
	fIdling = waiting;
	if (waiting)
		fRecord.tickCounter = 0;
	fRecord.locker.Unlock();
}

bool
imapWatch::Again(bool lost)
{
	fRecord.locker.Lock();
	bool again = !fHangingUp && (!lost || system_time() - fEntered >= kShortestIdle);
	fRecord.locker.Unlock();
	return again;
}
