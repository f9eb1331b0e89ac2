// The bounds of an IMAP session on an in-memory connection, where the
// record's check cannot show them: a flood past the bounds of one write
// ends the session with one "**ERROR LISTING TOO LARGE**" whatever step
// waits, also those that post no status of their own (DONE's OK, LOGOUT's).
#include "ScriptedLink.h"

#include <imapCheck.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelk::test::ScriptedLink;
using Texts = std::vector<std::string>;

const std::string kGreeting = "* OK [CAPABILITY IMAP4rev1 IDLE] ready\r\n";
const std::string kLogin = "a1 OK Logged in\r\n";
const std::string kExamine = "* 2 EXISTS\r\n* OK [UIDVALIDITY 5] ok\r\na2 OK [READ-ONLY] done\r\n";
const std::string kSearch = "* SEARCH 1 2\r\na3 OK done\r\n";
const Texts kChecked = {"LOGIN", "Getting Message Count"};
const Texts kTooLarge = {"**ERROR LISTING TOO LARGE**"};

// More responses than one write may have, then the reply that would end
// the wait.
std::string
Flood(const std::string& end)
{
	std::string lines;
	for (uint32 i = 0; i < imapCheck::kMaxResponses; i++)
		lines += "* 1 RECENT\r\n";
	return lines + end;
}

Texts
operator+(Texts a, const Texts& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

TEST(ImapSession, DoneAnsweredPastTheBounds)
{
	ScriptedLink link({kGreeting, kLogin, kExamine, kSearch, "* 3 EXISTS\r\n+ idling\r\n",
		Flood("a4 OK Idle completed\r\n")});
	imapCheck session(&link);
	ASSERT_TRUE(session.open("test", "secret", false));
	ASSERT_TRUE(session.count());
	ASSERT_EQ(session.idle(), imapCheck::kChanged);
	EXPECT_FALSE(session.endIdle());
	EXPECT_EQ(link.statuses, kChecked + kTooLarge);
}

TEST(ImapSession, LogoutAnsweredPastTheBounds)
{
	ScriptedLink link({kGreeting, kLogin, kExamine, kSearch, Flood("a4 OK Logout\r\n")});
	imapCheck session(&link);
	ASSERT_TRUE(session.open("test", "secret", false));
	ASSERT_TRUE(session.count());
	session.logout();
	EXPECT_EQ(link.statuses, kChecked + kTooLarge);
}

// A user name sent as a literal waits for the server's go-ahead.
TEST(ImapSession, GoAheadPastTheBounds)
{
	ScriptedLink link({"* OK [CAPABILITY IMAP4rev1] ready\r\n", Flood("+ go on\r\n"), kLogin});
	imapCheck session(&link);
	EXPECT_FALSE(session.open("t\xc3\xa9st", "secret", false));
	EXPECT_EQ(link.sent, Texts{"a1 LOGIN {5}"});
	EXPECT_EQ(link.statuses, Texts{"LOGIN"} + kTooLarge);
}

}  // namespace
