// Signing in with an access token, on an in-memory connection, for what
// Dovecot never shows: IMAP without SASL-IR, a server with XOAUTH2 only,
// each mechanism's answer to a refusal's challenge (once: a second ends the
// sign-in), a server with neither, a refusal that repeats the token; POP3's
// AUTH in its two-line form. And the messages themselves: OAUTHBEARER's GS2
// header, XOAUTH2, base64.
#include "ScriptedLink.h"

#include <imapCheck.h>
#include <pop3Check.h>
#include <saslOAuth.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelk::test::ScriptedLink;
using Texts = std::vector<std::string>;

// "n,a=test,^Aauth=Bearer tok-1^A^A" and "user=test^Aauth=Bearer tok-1^A^A".
const std::string kBearer = "bixhPXRlc3QsAWF1dGg9QmVhcmVyIHRvay0xAQE=";
const std::string kXOAuth2 = "dXNlcj10ZXN0AWF1dGg9QmVhcmVyIHRvay0xAQE=";
// Tagged a2 because the sign-in, however many lines it takes, uses only a1: the response and the
// answer to a challenge are sent without a tag.
const std::string kExamine = "* 2 EXISTS\r\n* OK [UIDVALIDITY 5] ok\r\na2 OK [READ-ONLY] done\r\n";
// The tagged end of a refused sign-in. After kChallenge it comes only once the client has
// answered, which is why those rows expect one more write.
const std::string kRefusal = "a1 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n";
const std::string kChallenge = "+ eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIn0=\r\n";

// One IMAP sign-in: the server's texts in order, then what the session must have sent, posted and
// returned.
struct ImapCase {
	const char* name;
	Texts replies;
	bool opens;
	Texts sent;
	Texts statuses;
	// True only where the server turned the token down with a tagged NO. A BAD, a second challenge
	// or a missing mechanism fails the sign-in too but leaves this false.
	bool refused;
};

}  // namespace

TEST(SaslSignIn, ImapAuthenticate)
{
	// SASL-IR allows the response to stand in the AUTHENTICATE line itself. The xoauth2 greeting
	// lacks it, so there the bare command goes first and the response waits for the server's "+".
	const std::string both =
		"* OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=OAUTHBEARER AUTH=XOAUTH2] hi\r\n";
	const std::string xoauth2 = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN AUTH=XOAUTH2] hi\r\n";
	// The answer to a challenge depends on the mechanism: OAUTHBEARER sends "AQ==", the base64 of
	// one ^A, and XOAUTH2 sends an empty line, seen as "" in sent. In the row with two challenges
	// kRefusal stays unread, since the session gives up at the second one.
	const std::vector<ImapCase> cases = {
		{"OAUTHBEARER, the response in the command", {both, "a1 OK Logged in\r\n", kExamine}, true,
			{"a1 AUTHENTICATE OAUTHBEARER " + kBearer, "a2 EXAMINE INBOX"}, {"LOGIN"}, false},
		{"XOAUTH2 only, no SASL-IR: the response after the +",
			{xoauth2, "+ \r\n", "a1 OK Logged in\r\n", kExamine}, true,
			{"a1 AUTHENTICATE XOAUTH2", kXOAuth2, "a2 EXAMINE INBOX"}, {"LOGIN"}, false},
		{"OAUTHBEARER refused: the challenge answered with ^A", {both, kChallenge, kRefusal}, false,
			{"a1 AUTHENTICATE OAUTHBEARER " + kBearer, "AQ=="},
			{"LOGIN", "**ERROR [AUTHENTICATIONFAILED] Authentication failed.**"}, true},
		{"XOAUTH2 refused: the challenge answered with an empty line",
			{xoauth2, "+ \r\n", kChallenge, kRefusal}, false,
			{"a1 AUTHENTICATE XOAUTH2", kXOAuth2, ""},
			{"LOGIN", "**ERROR [AUTHENTICATIONFAILED] Authentication failed.**"}, true},
		{"a second challenge: answered once, then the sign-in ends",
			{both, kChallenge, kChallenge, kRefusal}, false,
			{"a1 AUTHENTICATE OAUTHBEARER " + kBearer, "AQ=="},
			{"LOGIN", "**ERROR SERVER DID NOT END THE SIGN-IN**"}, false},
		{"a refusal that repeats the token", {both, "a1 NO token tok-1 expired\r\n"}, false,
			{"a1 AUTHENTICATE OAUTHBEARER " + kBearer}, {"LOGIN", "**ERROR token *** expired**"},
			true},
		{"neither mechanism offered: nothing sent",
			{"* OK [CAPABILITY IMAP4rev1 SASL-IR AUTH=PLAIN] hi\r\n"}, false, {},
			{"**ERROR SERVER OFFERS NO OAUTH2 SIGN-IN**"}, false},
		{"BAD is no refusal of the token", {both, "a1 BAD syntax\r\n"}, false,
			{"a1 AUTHENTICATE OAUTHBEARER " + kBearer}, {"LOGIN", "**ERROR syntax**"}, false},
	};
	for (const ImapCase& c : cases) {
		SCOPED_TRACE(c.name);
		ScriptedLink link(c.replies);
		imapCheck session(&link);
		// The token takes the password's place in the call, and kAccessToken makes the session use
		// AUTHENTICATE.
		EXPECT_EQ(session.open("test", "tok-1", false, imapCheck::kAccessToken), c.opens);
		EXPECT_EQ(link.sent, c.sent);
		EXPECT_EQ(link.statuses, c.statuses);
		EXPECT_EQ(session.tokenRefused(), c.refused);
	}
}

TEST(SaslSignIn, Pop3Auth)
{
	// OAUTHBEARER is listed last and still expected in the AUTH command, so the server's order
	// does not decide.
	const std::string capa = "+OK\r\nUIDL\r\nSASL PLAIN XOAUTH2 OAUTHBEARER\r\n.\r\n";
	struct {
		const char* name;
		Texts replies;
		bool checked;
		Texts sent;
		Texts statuses;
		// Set only by an -ERR that comes after the response was sent. An -ERR to the AUTH line
		// itself says nothing about the token, which had not gone out yet.
		bool refused;
	} cases[] = {
		{"OAUTHBEARER, the response on the line after the +",
			{"+OK ready\r\n", capa, "+ \r\n", "+OK Logged in.\r\n", "+OK 0 0\r\n"}, true,
			{"CAPA", "AUTH OAUTHBEARER", kBearer, "stat"}, {"AUTH", "Getting Message Count"},
			false},
		{"XOAUTH2 only",
			{"+OK ready\r\n", "+OK\r\nSASL XOAUTH2\r\n.\r\n", "+\r\n", "+OK Logged in.\r\n",
				"+OK 0 0\r\n"},
			true, {"CAPA", "AUTH XOAUTH2", kXOAuth2, "stat"}, {"AUTH", "Getting Message Count"},
			false},
		{"refused: the challenge answered, the -ERR shown",
			{"+OK ready\r\n", capa, "+ \r\n", kChallenge, "-ERR [AUTH] Authentication failed.\r\n"},
			false, {"CAPA", "AUTH OAUTHBEARER", kBearer, "AQ=="},
			{"AUTH", "**ERROR -ERR [AUTH] Authentication failed.**"}, true},
		{"AUTH itself refused", {"+OK ready\r\n", capa, "-ERR Unknown command\r\n"}, false,
			{"CAPA", "AUTH OAUTHBEARER"}, {"AUTH", "**ERROR -ERR Unknown command**"}, false},
		{"no SASL line", {"+OK ready\r\n", "+OK\r\nUIDL\r\n.\r\n"}, false, {"CAPA"},
			{"**ERROR SERVER OFFERS NO OAUTH2 SIGN-IN**"}, false},
		{"CAPA refused", {"+OK ready\r\n", "-ERR no\r\n"}, false, {"CAPA"},
			{"**ERROR SERVER OFFERS NO OAUTH2 SIGN-IN**"}, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ScriptedLink link(c.replies);
		pop3Check session(&link, 1000000);
		// Secured from the start, without STLS or remembered pipelining, so CAPA is a write of its
		// own. No listing here offers PIPELINING, so stat goes out alone, and its count of 0
		// leaves uidl out.
		EXPECT_EQ(session.getMessages("test", "tok-1", true, false, false, pop3Check::kAccessToken),
			c.checked);
		EXPECT_EQ(link.sent, c.sent);
		EXPECT_EQ(link.statuses, c.statuses);
		EXPECT_EQ(session.tokenRefused(), c.refused);
	}
}

TEST(SaslSignIn, Messages)
{
	// Compared with the same constants the conversations above expect, so a wrong encoding fails
	// here directly as well.
	EXPECT_EQ(saslOAuth::initialResponse(saslOAuth::kOAuthBearer, "test", "tok-1"), kBearer);
	EXPECT_EQ(saslOAuth::initialResponse(saslOAuth::kXOAuth2, "test", "tok-1"), kXOAuth2);
	// A user name's ',' and '=' are escaped in the GS2 header ("n,a=a=3Db=2Cc,").
	EXPECT_EQ(saslOAuth::initialResponse(saslOAuth::kOAuthBearer, "a=b,c", "t"),
		"bixhPWE9M0RiPTJDYywBYXV0aD1CZWFyZXIgdAEB");
	// Google's example of XOAUTH2.
	EXPECT_EQ(saslOAuth::initialResponse(saslOAuth::kXOAuth2, "someuser@example.com",
				  "ya29.vF9dft4qmTc2Nvb3RlckBhdHRhdmlzdGEuY29tCg"),
		"dXNlcj1zb21ldXNlckBleGFtcGxlLmNvbQFhdXRoPUJlYXJlciB5YTI5LnZGOWRmdDRxbVRjMk52YjNSbGNrQmhkSF"
		"JoZG1semRHRXVZMjl0Q2cBAQ==");
	// RFC 4648's test vectors.
	const char* vectors[][2] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
		{"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
	// Lengths 0 to 6 pass twice through each remainder by three, and so through no padding, two
	// signs and one.
	for (const auto& v : vectors)
		EXPECT_EQ(saslOAuth::base64(v[0]), v[1]) << v[0];
	// The length is given because the NUL in the middle would end a C string after one byte. The
	// bits ff 00 80 split into 63, 48, 2 and 0, which are "/", "w", "C" and "A"; bytes of 0x80 and
	// up come out wrong if they are widened as signed.
	EXPECT_EQ(saslOAuth::base64(std::string("\xff\x00\x80", 3)), "/wCA");

	// The first argument stands for OAUTHBEARER being offered and the second for XOAUTH2; with
	// both, OAUTHBEARER wins.
	EXPECT_EQ(saslOAuth::choose(true, true), saslOAuth::kOAuthBearer);
	EXPECT_EQ(saslOAuth::choose(false, true), saslOAuth::kXOAuth2);
	EXPECT_EQ(saslOAuth::choose(false, false), saslOAuth::kNone);
}
