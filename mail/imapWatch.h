// imapWatch: the IDLE policy of a mailbox record whose IMAP server offers
// IDLE. After a check the session waits in IDLE; each change in the
// mailbox is counted again on the same connection. The ticks go on
// meanwhile: a due tick ends the wait for a count, hangUp() ends the
// connection, and a connection that ends in IDLE (dropped, or no OK after
// DONE) is replaced by a new check unless it ended within kShortestIdle of
// entering IDLE. Whatever the interval, the wait is renewed (as at a due
// tick) before the servers' 30 minutes pass. Each round of the wait has the
// connection's whole time limit again. A due tick and hangUp() wake the
// connection's wait, so between them the thread sleeps. The identifiers
// of the folder watched are imapIdentifier's. A session signed in with an access
// token leaves IDLE before the token ends (providers end such sessions): a
// new check signs in again.
//
// It touches its own fields and the record's tick counter and connection
// deadline. Its fields are guarded by the record's lock, taken inside; the
// wait itself holds no lock.
#ifndef PELK_IMAP_WATCH_H
#define PELK_IMAP_WATCH_H

#include "mailLink.h"

#include <OS.h>

#include <vector>

class identifierList;
class imapCheck;
class pelkMailServer;

class imapWatch {
public:
	enum Round { kCounted, kOver, kAgain };

	explicit imapWatch(pelkMailServer& record);

	// A check begins: an earlier hangUp() no longer applies.
	void beginCheck();
	// A tick that reaches the interval while the session waits ends the
	// wait for a count.
	void tick(bool intervalReached);
	void hangUp();
	bool waitsInIdle();
	// The link's answer while the session waits.
	mailLink::WaitEnd waitEnd();
	// How long the wait may last before it is renewed, or before the
	// session must sign in again (at least 1 ms).
	bigtime_t untilRenewal() const;

	// Entering IDLE ends a check as far as the ticks go. SIGN_IN_ENDS:
	// when the session must be signed in again (a system_time(); 0: never).
	void enter(bigtime_t signInEnds = 0);
	// Waits in IDLE and leaves it: kCounted when the session has counted
	// again, kAgain when the connection was lost and a new check should
	// run, kOver when the watch has ended.
	Round wait(imapCheck* session);

	static void identifiers(const imapCheck& session, identifierList* list);
	// The identifiers of the session's uids, made the same way.
	static void identifiers(const imapCheck& session, const std::vector<uint32>& uids,
		identifierList* list);
	// The UIDVALIDITY of such identifiers; 0 (never a UIDVALIDITY) for none.
	static uint32 validityOf(const identifierList& list);

	// How often a wait is renewed when no tick comes first (25 minutes);
	// for the waits from now on.
	static void setRenewal(bigtime_t period);

private:
	void SetIdling(bool waiting);
	bool Again();

	pelkMailServer& fRecord;
	bool fIdling;        // the session waits in IDLE
	bool fDue;           // a tick made a check due while it waits
	bool fHangingUp;     // hangUp() since the check began
	bigtime_t fEntered;  // when the session last entered IDLE
	bigtime_t fSignInEnds;
	bool fSigningInAgain;  // the wait ended for a new sign-in
};

#endif
