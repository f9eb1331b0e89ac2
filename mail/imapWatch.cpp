/*
 * Turns ticks, a hang-up, the age of the wait and the end of a sign-in into one decision for a
 * session waiting in IDLE. enter() starts the clock, then wait() blocks in the session while
 * tick() and hangUp() set flags and wake the connection. waitEnd() reads those flags to say
 * whether to go on, and wait() turns the outcome into a count, a new check or the end.
 * beginCheck() comes before a new check, since a hang-up otherwise stays set.
 */
#include "imapWatch.h"

#include "identifierList.h"
#include "imapCheck.h"
#include "imapIdentifier.h"
#include "pelkMailServer.h"

#include <algorithm>
#include <atomic>

namespace {

// A connection that ends in IDLE is replaced at once, unless it ended
// within this time of entering IDLE (a server that ends every IDLE): then
// the next due tick checks, as without IDLE.
const bigtime_t kShortestIdle = 10000000;
// Servers end an IDLE after 30 minutes (RFC 2177).
const bigtime_t kRenewal = 25 * 60 * 1000000LL;
std::atomic<bigtime_t> sRenewal{kRenewal};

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
	bool wake = intervalReached && fIdling;
	if (wake)
		fDue = true;
	// The flag is set before the wake, so waitEnd() finds it; the lock is let go first, as
	// waitEnd() takes it too.
	fRecord.locker.Unlock();
	if (wake)
		fRecord.connection.Wake();
}

void
imapWatch::hangUp()
{
	fRecord.locker.Lock();
	fHangingUp = true;
	fRecord.locker.Unlock();
	fRecord.connection.Wake();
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
	// Hanging up wins over signing in again. Both stop the wait, and wait() tells them apart by
	// this field.
	fSigningInAgain = !fHangingUp && fSignInEnds > 0 && system_time() >= fSignInEnds;
	mailLink::WaitEnd end = fHangingUp || fSigningInAgain ? mailLink::kWaitStopped
		: fDue                                            ? mailLink::kWaitDue
														  : mailLink::kWaitOn;
	fDue = false;
	fRecord.locker.Unlock();
	// A wait as old as the renewal period is reported as due, so it ends in a count although no
	// tick came.
	if (end == mailLink::kWaitOn && system_time() - fEntered >= sRenewal)
		end = mailLink::kWaitDue;
	return end;
}

bigtime_t
imapWatch::untilRenewal() const
{
	bigtime_t end = fEntered + sRenewal;
	if (fSignInEnds > 0)
		end = std::min(end, fSignInEnds);
	// A moment already past gives 1000 microseconds, never zero or less.
	return std::max<bigtime_t>(end - system_time(), 1000);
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
	// A dropped connection is not asked to leave IDLE; a failed endIdle() is treated as the same
	// loss.
	if (end == imapCheck::kDropped || !session->endIdle())
		return Again() ? kAgain : kOver;
	return session->count() ? kCounted : kOver;
}

void
imapWatch::identifiers(const imapCheck& session, identifierList* list)
{
	identifiers(session, session.uids(), list);
}

void
imapWatch::identifiers(const imapCheck& session, const std::vector<uint32>& uids,
	identifierList* list)
{
	imapIdentifier::append(session.folder(), session.uidValidity(), uids, list);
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
imapWatch::Again()
{
	fRecord.locker.Lock();
	// With the limit at 10 seconds, a connection lost after 4 seconds ends the watch, and one lost
	// after 12 brings a new check.
	bool again = !fHangingUp && system_time() - fEntered >= kShortestIdle;
	fRecord.locker.Unlock();
	return again;
}

uint32
imapWatch::validityOf(const identifierList& list)
{
	int32 length;
	const char* id = list.isEmpty() ? NULL : list.itemAt(0, &length);
	return id == NULL ? 0 : imapIdentifier::validityOf(id, length);
}

void
imapWatch::setRenewal(bigtime_t period)
{
	sRenewal = period;
}
