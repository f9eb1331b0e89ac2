// The POP3 session alone on an in-memory connection, for what a real server
// never does: refusals and a cut connection at each step, silence, counts
// that disagree with the listing, stuffed and junk listing lines, the
// writes with and without PIPELINING, STLS offered, missing or refused,
// listings at and past their bounds, a refusal that repeats the password.
// Each case runs with whole replies and with replies in random pieces.
#include "ScriptedLink.h"

#include <pop3Check.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using pelk::test::ScriptedLink;
using Texts = std::vector<std::string>;

// Handed to each session and compared in RunCase with the limits the link recorded, so a wait with
// some other limit fails the row.
const bigtime_t kReplyLimit = 123456;

// How the mailbox is reached: in the clear, over TLS (CAPA asked), by
// STLS, or over TLS to a server that offered PIPELINING last time.
enum Mode { kPlain, kSecured, kStartTls, kKnownPipelining };

// One scripted conversation with everything it must leave behind. RunCase compares the writes, the
// posts and the pipelining state on success and on failure alike, but the identifiers only on
// success.
struct Pop3Case {
	const char* name;
	Mode mode;
	Texts replies;  // the greeting, then what answers each write
	bool closes;    // after the replies the server closes (else falls silent)
	bool succeeds;
	Texts sent;      // the writes
	Texts statuses;  // all the session posts
	// Left empty in failing rows, where it is not compared: a listing cut off after "2 b" may
	// already have given two identifiers.
	Texts ids;
	// What the session reports afterwards. It stays kNotAsked when no CAPA was sent or its listing
	// was not read to the end, and a CAPA answered in the clear before STLS does not count: "no
	// STLS offered" is sent PIPELINING and still ends as kNotAsked.
	pop3Check::Pipelining pipelining;
};

// Joins expected texts. The left side is copied, so the shared constants stay unchanged; one side
// has to be spelled Texts{...}, since a bare braced list cannot be an operand.
Texts
operator+(Texts a, const Texts& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

std::string
Repeated(const std::string& line, size_t count)
{
	std::string lines;
	// The listings at the bounds repeat a short line very often, so the room is taken once.
	lines.reserve(line.size() * count);
	for (size_t i = 0; i < count; i++)
		lines += line;
	return lines;
}

// A multi-line reply of the given lines, and its closing dot.
std::string
Listing(const std::string& lines)
{
	// Each of the given lines must bring its own CR LF, or the closing dot would be joined to the
	// last one and the listing would not end.
	return "+OK\r\n" + lines + ".\r\n";
}

// kMaxListingLines lines in all, the last one an identifier.
std::string
LinesToTheBound()
{
	// The junk "x" lines hold no identifier but count towards the bound, and the "9 last" line
	// proves that the listing was read through to the bound. One more "x\r\n" after it makes the
	// row that must fail. The +OK line and the closing dot come on top of these lines and are
	// still accepted.
	return Repeated("x\r\n", pop3Check::kMaxListingLines - 1) + "9 last\r\n";
}

// Lines of 128 bytes (CR LF included), kMaxListingBytes in all, the last
// one an identifier.
const std::string kLongId(124, 'y');

std::string
BytesToTheBound()
{
	// If the bound were no multiple of 128, the division below would round down, the listing would
	// stop short of the bound, and the row meant to exceed it might not.
	static_assert(pop3Check::kMaxListingBytes % 128 == 0);
	// Each filler line is 126 x and CR LF, 128 bytes. The last is "9 ", the 124 bytes of kLongId
	// and CR LF, again 128, so one filler line fewer makes the sum exactly kMaxListingBytes.
	return Repeated(std::string(126, 'x') + "\r\n", pop3Check::kMaxListingBytes / 128 - 1) + "9 "
		+ kLongId + "\r\n";
}

const std::string kGreeting = "+OK POP3 ready\r\n";
const std::string kOk = "+OK\r\n";
const std::string kAbc = Listing("1 a\r\n2 b\r\n3 c\r\n");
// Holds no PIPELINING, so the session must go on with one command a write.
const std::string kCapa = Listing("TOP\r\nUIDL\r\nUSER\r\n");
const std::string kCapaPipelining = Listing("TOP\r\nPIPELINING\r\nUIDL\r\n");
// Offers STLS but not PIPELINING; after the handshake the session asks CAPA again and goes by that
// second answer.
const std::string kCapaStls = Listing("STLS\r\nUIDL\r\n");

// The expected writes carry no closing CR LF; only the one between two pipelined commands is
// spelled out, as in kLogin and kCounting.
const Texts kOneByOne = {"user test", "pass secret", "stat", "uidl"};
// USER and PASS go out in one write, yet the posts still follow the replies: when USER is refused,
// "PASS" is not posted although it was already sent.
const Texts kLogin = {"user test\r\npass secret"};
const Texts kCounting = {"stat\r\nuidl"};
// The third text is posted once STAT has been accepted. A refusal or a close at STAT therefore
// leaves kLoggedIn before the error, and one at UIDL leaves all of kSteps.
const Texts kSteps = {"USER", "PASS", "Getting Message Count"};
const Texts kLoggedIn = {"USER", "PASS"};
const Texts kClosed = {"**ERROR CONNECTION CLOSED BY SERVER**"};
// Also the outcome for a CAPA listing past the bound, and for a single reply line that does not
// end.
const Texts kTooLarge = {"**ERROR LISTING TOO LARGE**"};
// One text for three ways to fail: STLS missing from the CAPA listing, CAPA refused, and STLS
// refused. The server's own words are not shown, and in none of them is the name or password sent.
const Texts kNoStartTls = {"**ERROR SERVER OFFERS NO STARTTLS**"};
const Texts kAbcIds = {"a", "b", "c"};

const auto kNotAsked = pop3Check::kNotAsked;
const auto kOffered = pop3Check::kOffered;
const auto kNotOffered = pop3Check::kNotOffered;

// Each call builds all rows anew, the listings at the bounds included. Within a row, replies[0] is
// the greeting and replies[n] answers sent[n - 1]. A pipelined write gets its replies joined in
// one text, such as kOk + kOk. The handshake counts as a write, recorded as "<TLS>" and answered
// with "", which keeps the two lists in step; leaving out that empty reply would shift all the
// later ones.
std::vector<Pop3Case>
Cases()
{
	// STAT's number decides only whether a listing is wanted; the listing itself decides the
	// identifiers, so 2 or 5 with three lines gives three. With 0, a session sending one command a
	// write skips UIDL, but a pipelined one has already sent it and must read the listing and drop
	// it. After a pipelined CAPA that no longer offers PIPELINING, stat and uidl still share a
	// write, and the change shows only in the reported kNotOffered. In the stuffed row ".2 b"
	// becomes "2 b" and gives "b", while ".c" keeps its dot, which does not start the line.
	return {
		{"a check in the clear", kPlain, {kGreeting, kOk, kOk, "+OK 3 300\r\n", kAbc}, false, true,
			kOneByOne, kSteps, kAbcIds, kNotAsked},
		{"greeting refused", kPlain, {"-ERR go away\r\n"}, false, false, {},
			{"**ERROR -ERR go away**"}, {}, kNotAsked},
		{"USER refused", kPlain, {kGreeting, "-ERR no such user\r\n"}, false, false, {"user test"},
			{"USER", "**ERROR -ERR no such user**"}, {}, kNotAsked},
		{"PASS refused", kPlain, {kGreeting, kOk, "-ERR [AUTH] Authentication failed.\r\n"}, false,
			false, {"user test", "pass secret"},
			kLoggedIn + Texts{"**ERROR -ERR [AUTH] Authentication failed.**"}, {}, kNotAsked},
		{"STAT refused", kPlain, {kGreeting, kOk, kOk, "-ERR Unknown command.\r\n"}, false, false,
			{"user test", "pass secret", "stat"},
			kLoggedIn + Texts{"**ERROR -ERR Unknown command.**"}, {}, kNotAsked},
		{"UIDL refused", kPlain, {kGreeting, kOk, kOk, "+OK 3 300\r\n", "-ERR no UIDL here\r\n"},
			false, false, kOneByOne, kSteps + Texts{"**ERROR -ERR no UIDL here**"}, {}, kNotAsked},
		{"a refusal that repeats the password", kPlain,
			{kGreeting, kOk, "-ERR secret is not the password of test (secret)\r\n"}, false, false,
			{"user test", "pass secret"},
			kLoggedIn + Texts{"**ERROR -ERR *** is not the password of test (***)**"}, {},
			kNotAsked},
		{"closed before the greeting", kPlain, {}, true, false, {}, kClosed, {}, kNotAsked},
		{"closed before USER's reply", kPlain, {kGreeting}, true, false, {"user test"},
			Texts{"USER"} + kClosed, {}, kNotAsked},
		{"closed before PASS's reply", kPlain, {kGreeting, kOk}, true, false,
			{"user test", "pass secret"}, kLoggedIn + kClosed, {}, kNotAsked},
		{"closed before STAT's reply", kPlain, {kGreeting, kOk, kOk}, true, false,
			{"user test", "pass secret", "stat"}, kLoggedIn + kClosed, {}, kNotAsked},
		{"closed before UIDL's reply", kPlain, {kGreeting, kOk, kOk, "+OK 3 300\r\n"}, true, false,
			kOneByOne, kSteps + kClosed, {}, kNotAsked},
		{"closed among the listing's lines", kPlain,
			{kGreeting, kOk, kOk, "+OK 3 300\r\n", "+OK\r\n1 a\r\n2 b\r\n"}, true, false, kOneByOne,
			kSteps + kClosed, {}, kNotAsked},
		{"closed inside the listing's last line", kPlain,
			{kGreeting, kOk, kOk, "+OK 3 300\r\n", "+OK\r\n1 a\r\n2 b\r\n3 c"}, true, false,
			kOneByOne, kSteps + kClosed, {}, kNotAsked},
		{"a reply cut short by the close is a reply", kPlain, {kGreeting, kOk, kOk, "+OK 0 0"},
			true, true, {"user test", "pass secret", "stat"}, kSteps, {}, kNotAsked},
		{"silent before the greeting", kPlain, {}, false, false, {}, {"**ERROR TIMED OUT**"}, {},
			kNotAsked},
		{"silent in the listing", kPlain, {kGreeting, kOk, kOk, "+OK 3 300\r\n", "+OK\r\n1 a\r\n"},
			false, false, kOneByOne, kSteps + Texts{"**ERROR TIMED OUT**"}, {}, kNotAsked},
		{"STAT 0 asks for no listing", kPlain, {kGreeting, kOk, kOk, "+OK 0 0\r\n"}, false, true,
			{"user test", "pass secret", "stat"}, kSteps, {}, kNotAsked},
		{"more listing lines than STAT said", kPlain, {kGreeting, kOk, kOk, "+OK 2 200\r\n", kAbc},
			false, true, kOneByOne, kSteps, kAbcIds, kNotAsked},
		{"fewer listing lines than STAT said", kPlain, {kGreeting, kOk, kOk, "+OK 5 500\r\n", kAbc},
			false, true, kOneByOne, kSteps, kAbcIds, kNotAsked},
		{"byte-stuffed listing lines", kPlain,
			{kGreeting, kOk, kOk, "+OK 3 300\r\n", Listing("1 a\r\n..\r\n...\r\n.2 b\r\n3 .c\r\n")},
			false, true, kOneByOne, kSteps, {"a", "b", ".c"}, kNotAsked},
		{"junk listing lines hold no identifier", kPlain,
			{kGreeting, kOk, kOk, "+OK 3 300\r\n",
				Listing("1 a\r\n\r\n2\r\n2 \r\nb 2\r\n-3 x\r\n \r\n3 c\r\n")},
			false, true, kOneByOne, kSteps, {"a", "c"}, kNotAsked},

		{"CAPA without PIPELINING: one command a write", kSecured,
			{kGreeting, kCapa, kOk, kOk, "+OK 3 300\r\n", kAbc}, false, true,
			Texts{"CAPA"} + kOneByOne, kSteps, kAbcIds, kNotOffered},
		{"CAPA refused: one command a write", kSecured,
			{kGreeting, "-ERR what?\r\n", kOk, kOk, "+OK 3 300\r\n", kAbc}, false, true,
			Texts{"CAPA"} + kOneByOne, kSteps, kAbcIds, kNotOffered},
		{"PIPELINING: the login, then the counting", kSecured,
			{kGreeting, kCapaPipelining, kOk + kOk, "+OK 3 300\r\n" + kAbc}, false, true,
			Texts{"CAPA"} + kLogin + kCounting, kSteps, kAbcIds, kOffered},
		{"pipelining in lower case", kSecured,
			{kGreeting, Listing("pipelining\r\n"), kOk + kOk, "+OK 3 300\r\n" + kAbc}, false, true,
			Texts{"CAPA"} + kLogin + kCounting, kSteps, kAbcIds, kOffered},
		{"PIPELINING offered last time: CAPA goes with the login", kKnownPipelining,
			{kGreeting, kCapaPipelining + kOk + kOk, "+OK 3 300\r\n" + kAbc}, false, true,
			Texts{"CAPA\r\nuser test\r\npass secret"} + kCounting, kSteps, kAbcIds, kOffered},
		{"PIPELINING offered last time, not now: pipelined once more", kKnownPipelining,
			{kGreeting, kCapa + kOk + kOk, "+OK 3 300\r\n" + kAbc}, false, true,
			Texts{"CAPA\r\nuser test\r\npass secret"} + kCounting, kSteps, kAbcIds, kNotOffered},
		{"pipelined USER refused", kSecured,
			{kGreeting, kCapaPipelining, "-ERR no such user\r\n-ERR no USER\r\n"}, false, false,
			Texts{"CAPA"} + kLogin, {"USER", "**ERROR -ERR no such user**"}, {}, kOffered},
		{"pipelined PASS refused, the password repeated", kSecured,
			{kGreeting, kCapaPipelining, kOk + "-ERR secret is wrong\r\n"}, false, false,
			Texts{"CAPA"} + kLogin, kLoggedIn + Texts{"**ERROR -ERR *** is wrong**"}, {}, kOffered},
		{"pipelined STAT refused", kSecured,
			{kGreeting, kCapaPipelining, kOk + kOk, "-ERR not now\r\n" + kAbc}, false, false,
			Texts{"CAPA"} + kLogin + kCounting, kLoggedIn + Texts{"**ERROR -ERR not now**"}, {},
			kOffered},
		{"pipelined UIDL refused", kSecured,
			{kGreeting, kCapaPipelining, kOk + kOk, "+OK 3 300\r\n-ERR no UIDL here\r\n"}, false,
			false, Texts{"CAPA"} + kLogin + kCounting,
			kSteps + Texts{"**ERROR -ERR no UIDL here**"}, {}, kOffered},
		{"pipelined STAT 0: UIDL's listing read and dropped", kSecured,
			{kGreeting, kCapaPipelining, kOk + kOk, "+OK 0 0\r\n" + kAbc}, false, true,
			Texts{"CAPA"} + kLogin + kCounting, kSteps, {}, kOffered},
		{"pipelined, closed before PASS's reply", kSecured, {kGreeting, kCapaPipelining, kOk}, true,
			false, Texts{"CAPA"} + kLogin, kLoggedIn + kClosed, {}, kOffered},
		{"pipelined, closed inside the listing", kSecured,
			{kGreeting, kCapaPipelining, kOk + kOk, "+OK 3 300\r\n+OK\r\n1 a\r\n"}, true, false,
			Texts{"CAPA"} + kLogin + kCounting, kSteps + kClosed, {}, kOffered},
		{"closed inside the CAPA listing", kSecured, {kGreeting, "+OK\r\nTOP\r\n"}, true, false,
			{"CAPA"}, kClosed, {}, kNotAsked},

		{"STLS, then CAPA again over TLS", kStartTls,
			{kGreeting, kCapaStls, "+OK Begin TLS\r\n", "", kCapa, kOk, kOk, "+OK 3 300\r\n", kAbc},
			false, true, Texts{"CAPA", "STLS", "<TLS>", "CAPA"} + kOneByOne, kSteps, kAbcIds,
			kNotOffered},
		{"STLS, then PIPELINING over TLS", kStartTls,
			{kGreeting, kCapaStls, "+OK Begin TLS\r\n", "", kCapaPipelining, kOk + kOk,
				"+OK 3 300\r\n" + kAbc},
			false, true, Texts{"CAPA", "STLS", "<TLS>", "CAPA"} + kLogin + kCounting, kSteps,
			kAbcIds, kOffered},
		{"no STLS offered", kStartTls, {kGreeting, kCapaPipelining}, false, false, {"CAPA"},
			kNoStartTls, {}, kNotAsked},
		{"CAPA refused: no STLS", kStartTls, {kGreeting, "-ERR what?\r\n"}, false, false, {"CAPA"},
			kNoStartTls, {}, kNotAsked},
		{"STLS refused", kStartTls, {kGreeting, kCapaStls, "-ERR not now\r\n"}, false, false,
			{"CAPA", "STLS"}, kNoStartTls, {}, kNotAsked},
		{"closed before STLS's reply", kStartTls, {kGreeting, kCapaStls}, true, false,
			{"CAPA", "STLS"}, kClosed, {}, kNotAsked},
		{"closed between STLS's CR and LF", kStartTls, {kGreeting, kCapaStls, "+OK Begin TLS\r"},
			true, false, {"CAPA", "STLS"}, kClosed, {}, kNotAsked},

		{"a listing of as many lines as the bound", kPlain,
			{kGreeting, kOk, kOk, "+OK 1 100\r\n", Listing(LinesToTheBound())}, false, true,
			kOneByOne, kSteps, {"last"}, kNotAsked},
		{"a listing of a line more than the bound", kPlain,
			{kGreeting, kOk, kOk, "+OK 1 100\r\n", Listing(LinesToTheBound() + "x\r\n")}, false,
			false, kOneByOne, kSteps + kTooLarge, {}, kNotAsked},
		{"a listing of as many bytes as the bound", kPlain,
			{kGreeting, kOk, kOk, "+OK 1 100\r\n", Listing(BytesToTheBound())}, false, true,
			kOneByOne, kSteps, {kLongId}, kNotAsked},
		{"a listing of a byte more than the bound", kPlain,
			{kGreeting, kOk, kOk, "+OK 1 100\r\n", Listing(BytesToTheBound() + "\r\n")}, false,
			false, kOneByOne, kSteps + kTooLarge, {}, kNotAsked},
		{"a pipelined listing past the bound", kSecured,
			{kGreeting, kCapaPipelining, kOk + kOk,
				"+OK 1 100\r\n" + Listing(LinesToTheBound() + "x\r\n")},
			false, false, Texts{"CAPA"} + kLogin + kCounting, kSteps + kTooLarge, {}, kOffered},
		{"a CAPA listing past the bound", kSecured,
			{kGreeting, Listing(Repeated("X\r\n", pop3Check::kMaxListingLines + 1))}, false, false,
			{"CAPA"}, kTooLarge, {}, kNotAsked},
		// Its first 511 bytes are the reply; the rest is dropped while the
		// next reply is awaited, up to the bound.
		{"a STAT reply that does not end", kPlain,
			{kGreeting, kOk, kOk, "+OK 1" + std::string(pop3Check::kMaxListingBytes + 65536, '0')},
			false, false, kOneByOne, kSteps + kTooLarge, {}, kNotAsked},
	};
}

Texts
Identifiers(pop3Check& session)
{
	// Copies the session's list into Texts so that gtest can compare it and print both sides.
	Texts ids;
	for (int32 i = 0; i < session.identifiers().count(); i++)
		ids.push_back(session.identifiers().stringAt(i).String());
	return ids;
}

// A seed of 0 stands for whole replies; any other value has the link hand them over in pieces
// drawn from that seed.
void
RunCase(const Pop3Case& test, unsigned seed)
{
	SCOPED_TRACE(std::string(test.name) + (seed ? " (replies in pieces)" : ""));
	// Declared before the session, which holds a pointer to it, so that the link is destroyed
	// after it.
	ScriptedLink link(test.replies);
	// Without this the link falls silent after its last reply, and a session that still waits must
	// end with the timeout text rather than the closed one.
	if (test.closes)
		link.closeAtEnd();
	if (seed)
		link.splitReceives(seed);
	pop3Check session(&link, kReplyLimit);

	// kStartTls counts as secured too; the next argument tells the session that TLS has still to
	// be started by STLS.
	bool secured = test.mode != kPlain;
	// The result is only expected, not asserted, so the comparisons below still run and show how
	// far a failing row got.
	EXPECT_EQ(session.getMessages("test", "secret", secured, test.mode == kStartTls,
				  test.mode == kKnownPipelining),
		test.succeeds);
	EXPECT_EQ(link.sent, test.sent);
	EXPECT_EQ(link.statuses, test.statuses);
	EXPECT_EQ(session.pipelining(), test.pipelining);
	if (test.succeeds) {
		EXPECT_EQ(Identifiers(session), test.ids);
	}
	// Every wait is the reply's limit, and TLS starts right after the LF
	// of STLS's reply: a byte left unread would go to the handshake.
	EXPECT_EQ(link.limits, std::set<bigtime_t>{kReplyLimit});
	// The expected side has as many zeros as there were handshakes, so rows without TLS compare
	// two empty lists. Whether a handshake took place is checked through "<TLS>" in sent.
	EXPECT_EQ(link.unreadAtTls, std::vector<size_t>(link.unreadAtTls.size(), 0));
}

TEST(Pop3Session, EveryCaseWithWholeReplies)
{
	// With seed 0 each reply arrives in one go, so a failure here points at the conversation and
	// not at how lines are put together.
	for (const Pop3Case& test : Cases())
		RunCase(test, 0);
}

TEST(Pop3Session, EveryCaseWithRepliesInRandomPieces)
{
	// Starts at 1 because RunCase takes 0 for whole replies. Each row has its own seed, the same
	// on each run; a row put in between moves the seeds of all rows after it.
	unsigned seed = 1;
	for (const Pop3Case& test : Cases())
		RunCase(test, seed++);
}

}  // namespace
