// Servers' texts as the check shows and traces them: cut to 200 bytes where
// a UTF-8 character begins, control bytes and malformed UTF-8 escaped in the
// trace; on byte strings, then through a POP3 and an IMAP check against a
// scripted server (status line, trace, last result).
#include "CheckRun.h"

#include <ScriptedServer.h>
#include <Watchdog.h>

#include <pelkMailServer.h>
#include <serverText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using S = pelk::test::ScriptedServer;
using Texts = std::vector<std::string>;

std::string
Str(const BString& text)
{
	// The length goes along because a pointer alone would end the copy at the first NUL byte, and
	// a text with a NUL inside would then compare as shorter than it is.
	return std::string(text.String(), text.Length());
}

std::string
Times(const std::string& text, int count)
{
	// A count of zero or less gives the empty string. The table below uses 100 copies of a 3-byte
	// character, 300 bytes.
	std::string all;
	for (int i = 0; i < count; i++)
		all += text;
	return all;
}

// U+2026 as its three UTF-8 bytes. It is added after the cut and not counted in the limit, so a
// shortened text can be up to 203 bytes long.
const std::string kEllipsis = "\xe2\x80\xa6";
// Exactly the limit: this text must come back whole, and one byte more must bring the ellipsis.
const std::string k200 = std::string(200, 'a');

TEST(ServerText, ShownIsCutWhereACharacterBegins)
{
	// The cut goes back to the start of a character it would split. With 199 letters and a 2-byte
	// character, byte 200 falls inside the character, so 199 bytes stay; 66 characters of 3 bytes
	// make 198, and the 67th would end at 201. A text of continuation bytes alone has no start to
	// go back to and is cut at 200.
	struct {
		const char* name;
		std::string text;
		std::string shown;
	} cases[] = {
		{"short", "-ERR no", "-ERR no"},
		{"empty", "", ""},
		{"200 bytes: whole", k200, k200},
		{"201 bytes", k200 + "b", k200 + kEllipsis},
		{"64 KB", std::string(65536, 'c'), std::string(200, 'c') + kEllipsis},
		{"a 2-byte character across the cut", std::string(199, 'a') + "\xc3\xa9" + "zz",
			std::string(199, 'a') + kEllipsis},
		{"a 3-byte character across the cut", std::string(198, 'a') + "\xe2\x82\xac" + "z",
			std::string(198, 'a') + kEllipsis},
		{"a 4-byte character across the cut", std::string(197, 'a') + "\xf0\x9f\x98\x80" + "z",
			std::string(197, 'a') + kEllipsis},
		{"a 2-byte character ending at the cut", std::string(198, 'a') + "\xc3\xa9" + "z",
			std::string(198, 'a') + "\xc3\xa9" + kEllipsis},
		{"characters of 3 bytes throughout", Times("\xe2\x82\xac", 100),
			Times("\xe2\x82\xac", 66) + kEllipsis},
		{"continuation bytes only: cut at 200", std::string(300, '\x80'),
			std::string(200, '\x80') + kEllipsis},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(Str(serverText::shown(test.text.data(), (int32)test.text.size())), test.shown);
	}
}

TEST(ServerText, StatusCutsAnErrorsCauseAndKeepsItsMarks)
{
	// The 200 bytes are counted for the cause between "**ERROR " and the closing "**", so a full
	// cause makes a status of 210 bytes that stays whole. Without the closing marks the text
	// counts as a plain one: the 8 bytes of "**ERROR " leave room for 192 letters.
	struct {
		std::string status;
		std::string shown;
	} cases[] = {
		{"**ERROR -ERR no**", "**ERROR -ERR no**"},
		{"**ERROR " + k200 + "b**", "**ERROR " + k200 + kEllipsis + "**"},
		{"**ERROR " + k200 + "**", "**ERROR " + k200 + "**"},
		{"**ERROR **", "**ERROR **"},
		{"**ERROR**", "**ERROR**"},
		{"Checking Mail", "Checking Mail"},
		{"**ERROR " + k200 + "b", "**ERROR " + std::string(192, 'a') + kEllipsis},
		{k200 + "b", k200 + kEllipsis},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.status);
		EXPECT_EQ(Str(serverText::status(test.status.c_str())), test.shown);
	}
}

TEST(ServerText, TracedEscapesWhatATerminalWouldActOn)
{
	// Some literals are split in two because a hex escape in C++ takes in all hex digits after it:
	// "\x9b31m" would be read as one oversized character. Malformed input is escaped byte by byte,
	// and the ASCII after a stray lead byte is kept as it is.
	struct {
		const char* name;
		std::string bytes;
		std::string traced;
	} cases[] = {
		{"plain", "||| host -ERR no", "||| host -ERR no"},
		{"UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 " + kEllipsis,
			"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 " + kEllipsis},
		{"escape sequences", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
		{"CR, LF, tab, DEL", "a\r\nb\tc\x7f", "a\\x0d\\x0ab\\x09c\\x7f"},
		{"a NUL byte", std::string("a\0b", 3), "a\\x00b"},
		{"C1 control (CSI) as UTF-8",
			"\xc2\x9b"
			"31m",
			"\\xc2\\x9b31m"},
		{"C1 control as a lone byte",
			"\x9b"
			"31m",
			"\\x9b31m"},
		{"first printable after C1", "\xc2\xa0", "\xc2\xa0"},
		{"a lone continuation byte", "a\x80z", "a\\x80z"},
		{"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
		{"overlong 3-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
		{"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
		{"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
		{"a character cut by the end", "ab\xe2\x82", "ab\\xe2\\x82"},
		{"a lead byte before ASCII",
			"\xe2"
			"ab",
			"\\xe2ab"},
		{"0xff", "\xff", "\\xff"},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(Str(serverText::traced(test.bytes.data(), (int32)test.bytes.size())),
			test.traced);
	}
}

// A check's error status from a server's text: the trace (where the
// status texts are read back) shows it cut and escaped, the record's last
// result cut, and the captured output holds no control byte but its line
// ends.
struct CheckCase {
	const char* name;
	// The server's side of one connection, played in order; a receive step takes one command from
	// the check before the next reply goes out.
	std::vector<S::Step> script;
	// A four-character code for the record, which also decides the server's port in the test.
	int32 protocol;
	std::string cause;  // as the server sent it, password masked
	// The same cause as the status texts carry it: cut at the same byte, but with its control
	// bytes escaped.
	std::string tracedCause;
};

// Sets a terminal's title, then clears its screen. These are 14 bytes, three of them control
// bytes, so a cut at 200 leaves room for 186 more.
const std::string kHostile = "\x1b]0;owned\x07\x1b[2J";
const std::string kHostileTraced = "\\x1b]0;owned\\x07\\x1b[2J";

const std::vector<CheckCase>&
CheckCases()
{
	const std::string longText = std::string(300, 'x');
	// Built once, on the first call, so the returned reference stays valid. The expected causes
	// show that POP3 keeps its "-ERR ", which uses 5 of the 200 bytes, while IMAP drops the tag
	// and "NO ".
	static const std::vector<CheckCase> cases = {
		{"POP3 greeting refused at length", {S::reply("-ERR " + longText), S::receive()}, 'POP3',
			"-ERR " + std::string(195, 'x') + kEllipsis,
			"-ERR " + std::string(195, 'x') + kEllipsis},
		{"POP3 password refused with escape sequences",
			{S::reply("+OK ready"), S::receive(), S::reply("+OK"), S::receive(),
				S::reply("-ERR " + kHostile + " secret"), S::receive()},
			'POP3', "-ERR " + kHostile + " ***", "-ERR " + kHostileTraced + " ***"},
		{"IMAP LOGIN refused at length",
			{S::reply("* OK [CAPABILITY IMAP4rev1] ready"), S::receive(),
				S::tagged("NO " + std::string(65536, 'n')), S::receive()},
			'IMAP', std::string(200, 'n') + kEllipsis, std::string(200, 'n') + kEllipsis},
		{"IMAP LOGIN refused with escape sequences",
			{S::reply("* OK [CAPABILITY IMAP4rev1] ready"), S::receive(),
				S::tagged("NO " + kHostile + longText), S::receive()},
			'IMAP', kHostile + std::string(200 - kHostile.size(), 'x') + kEllipsis,
			kHostileTraced + std::string(200 - kHostile.size(), 'x') + kEllipsis},
	};
	return cases;
}

TEST(ServerText, ChecksShowServersTextsCutAndTraceThemEscaped)
{
	pelk::test::Watchdog watchdog(60s);
	// The limits are defaults shared by later connections, so the old ones are kept to be put back
	// after the loop.
	LayerConnection::Limits limits = LayerConnection::DefaultLimits();
	LayerConnection::SetDefaultLimits({2000000, 500000, 20000000});
	for (const CheckCase& test : CheckCases()) {
		SCOPED_TRACE(test.name);
		S server(test.script, test.protocol == 'IMAP' ? 143 : 110);
		auto record = std::make_unique<pelkMailServer>();
		record->hostName = server.address().c_str();
		record->security = "none";
		record->protocol = test.protocol;
		record->userName = "test";
		// Must be the word the scripted POP3 refusal repeats, or there would be nothing to mask as
		// "***".
		record->password = "secret";
		// With an interval of 1 the single tick below is already due and starts the check.
		record->interval = 1;

		pelk::test::CheckRun run = pelk::test::RunTick(record.get());

		const std::string error = "**ERROR " + test.tracedCause + "**";
		// The error is one of several statuses of a check, so it is looked for anywhere in the
		// list, but as a whole text.
		EXPECT_NE(std::find(run.statuses.begin(), run.statuses.end(), error), run.statuses.end())
			<< testing::PrintToString(run.statuses);
		std::string result = Str(record->lastResult());
		const std::string shown = " **ERROR " + test.cause + "**";
		// Stops here if the result is too short: the unsigned subtraction in the next line would
		// wrap around and substr would throw.
		ASSERT_GE(result.size(), shown.size());
		EXPECT_EQ(result.substr(result.size() - shown.size()), shown);
		// The cast matters where char is signed: the bytes of the ellipsis would be negative there
		// and count as below 0x20.
		for (const std::string& line : run.lines)
			for (char c : line)
				EXPECT_FALSE((unsigned char)c < 0x20 || c == 0x7f) << line;
	}
	LayerConnection::SetDefaultLimits(limits);
}

}  // namespace
