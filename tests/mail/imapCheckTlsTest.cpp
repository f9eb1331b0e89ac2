// The STARTTLS steps of an IMAP session, on an in-memory connection: never
// downgraded (no STARTTLS offered, refused, or a PREAUTH greeting: an error,
// and no LOGIN), the capabilities asked again after TLS, and bytes that
// came before TLS after the server's OK dropped unread.
#include "ScriptedLink.h"

#include <imapCheck.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelk::test::ScriptedLink;

struct TlsCase {
	const char* name;
	std::vector<std::string> replies;
	bool opens;
	std::vector<std::string> sent;
	std::vector<std::string> statuses;
};

const std::string kExamine = "* 1 EXISTS\r\n* OK [UIDVALIDITY 5] ok\r\na4 OK [READ-ONLY] done\r\n";

TEST(ImapStartTls, NeverDowngraded)
{
	const std::vector<TlsCase> cases = {
		// The CAPABILITY slipped in before TLS would forbid LOGIN if it
		// were read; the server's own answer after TLS has none.
		{"STARTTLS, then the capabilities again, then LOGIN",
			{"* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\r\n",
				"a1 OK Begin TLS negotiation now.\r\n* CAPABILITY IMAP4rev1 LOGINDISABLED\r\n", "",
				"a2 OK done\r\n", "a3 OK Logged in\r\n", kExamine},
			true,
			{"a1 STARTTLS", "<TLS>", "a2 CAPABILITY", "a3 LOGIN \"test\" \"secret\"",
				"a4 EXAMINE INBOX"},
			{"LOGIN"}},
		{"no STARTTLS offered", {"* OK [CAPABILITY IMAP4rev1] ready\r\n"}, false, {},
			{"**ERROR SERVER OFFERS NO STARTTLS**"}},
		{"STARTTLS refused",
			{"* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n", "a1 NO [UNAVAILABLE] not now\r\n"},
			false, {"a1 STARTTLS"}, {"**ERROR SERVER OFFERS NO STARTTLS**"}},
		{"PREAUTH greeting: no TLS can follow",
			{"* PREAUTH [CAPABILITY IMAP4rev1 STARTTLS] logged in\r\n"}, false, {},
			{"**ERROR SERVER OFFERS NO STARTTLS**"}},
	};
	for (const TlsCase& c : cases) {
		SCOPED_TRACE(c.name);
		ScriptedLink link(c.replies);
		imapCheck session(&link);
		EXPECT_EQ(session.open("test", "secret", true), c.opens);
		EXPECT_EQ(link.sent, c.sent);
		EXPECT_EQ(link.statuses, c.statuses);
		if (c.opens) {
			EXPECT_EQ(session.total(), 1u);
		}
	}
}

// Without STARTTLS asked, a server that would allow it is not asked, and a
// PREAUTH greeting needs no LOGIN.
TEST(ImapStartTls, NotAskedNotSent)
{
	ScriptedLink plain({"* OK [CAPABILITY IMAP4rev1 STARTTLS] ready\r\n", "a1 OK Logged in\r\n",
		"* 1 EXISTS\r\na2 OK done\r\n"});
	imapCheck session(&plain);
	EXPECT_TRUE(session.open("test", "secret", false));
	EXPECT_EQ(plain.sent,
		(std::vector<std::string>{"a1 LOGIN \"test\" \"secret\"", "a2 EXAMINE INBOX"}));

	ScriptedLink preauth(
		{"* PREAUTH [CAPABILITY IMAP4rev1] hello\r\n", "* 2 EXISTS\r\na1 OK done\r\n"});
	imapCheck logged(&preauth);
	EXPECT_TRUE(logged.open("test", "secret", false));
	EXPECT_EQ(preauth.sent, (std::vector<std::string>{"a1 EXAMINE INBOX"}));
	EXPECT_EQ(logged.total(), 2u);
}

}  // namespace
