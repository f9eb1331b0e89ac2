// The IMAP response parser and the command builder, on byte strings.
#include "imapParser.h"
#include "imapCommand.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A response in one line of text, for comparing.
std::string
Describe(const imapResponse& response)
{
	// Indexed by response.kind, so the order here has to match the values of that enum.
	static const char* kinds[] = {"tagged", "untagged", "continuation"};
	std::string text = kinds[response.kind];
	if (!response.tag.empty())
		text += " tag=" + response.tag;
	// Optional fields are printed only when set, so an expected string also asserts that the
	// fields it leaves out are absent. The flag is tested and not the value: "* 0 RECENT" has to
	// show number=0.
	if (response.hasNumber)
		text += " number=" + std::to_string(response.number);
	text += " name=" + response.name;
	if (!response.code.empty())
		text += " code=" + response.code + "(" + response.codeText + ")";
	if (!response.text.empty())
		text += " text=" + response.text;
	for (const std::string& capability : response.capabilities)
		text += " cap=" + capability;
	if (response.hasStatus)
		text += " mailbox=" + response.mailbox + " messages=" + std::to_string(response.messages)
			+ " uidnext=" + std::to_string(response.uidNext)
			+ " uidvalidity=" + std::to_string(response.uidValidity);
	if (!response.numbers.empty()) {
		text += " numbers=";
		for (uint32 number : response.numbers)
			text += std::to_string(number) + ",";
	}
	// Three outcomes: no flags in the response prints nothing, a flag list without \Seen prints
	// unseen, and one with it prints seen.
	if (response.hasFlags)
		text += response.seen ? " flags=seen" : " flags=unseen";
	return text;
}

// One stream of server bytes and the Describe() text of each response it must give, in order. A
// change to the format of Describe() has to be carried into these strings.
struct ParserCase {
	const char* name;
	std::string bytes;
	std::vector<std::string> responses;
};

const std::vector<ParserCase>&
ParserCases()
{
	// Literal sizes count bytes, not characters: Entw\xc3\xbcrfe is {9} because its third-last
	// letter but one takes two. In the {14} case the literal is "a1 OK fake" (10 bytes) and two
	// CRLFs (4), so the fake reply is swallowed and the response ends only after the ")". In the
	// {3} case the literal is "{9}" itself, and the CRLF behind it ends the line. When editing a
	// case, recount its sizes, or the bytes that follow are framed differently.
	static const std::vector<ParserCase> cases = {
		{"greeting with capabilities as its code",
			"* OK [CAPABILITY IMAP4rev1 idle LITERAL+ STARTTLS LOGINDISABLED] Dovecot ready.\r\n",
			{"untagged name=OK code=CAPABILITY(IMAP4rev1 idle LITERAL+ STARTTLS LOGINDISABLED) "
			 "text=[CAPABILITY IMAP4rev1 idle LITERAL+ STARTTLS LOGINDISABLED] Dovecot ready. "
			 "cap=IMAP4REV1 cap=IDLE cap=LITERAL+ cap=STARTTLS cap=LOGINDISABLED"}},
		{"capability response and tagged reply",
			"* CAPABILITY IMAP4rev1 IDLE\r\na1 OK Pre-login capabilities listed.\r\n",
			{"untagged name=CAPABILITY cap=IMAP4REV1 cap=IDLE",
				"tagged tag=a1 name=OK text=Pre-login capabilities listed."}},
		{"examine: counts and UIDVALIDITY",
			"* 3 EXISTS\r\n* 0 RECENT\r\n* OK [UIDVALIDITY 1766400000] UIDs valid\r\n"
			"a3 ok [READ-ONLY] Examine completed.\r\n",
			{"untagged number=3 name=EXISTS", "untagged number=0 name=RECENT",
				"untagged name=OK code=UIDVALIDITY(1766400000) text=[UIDVALIDITY 1766400000] UIDs "
				"valid",
				"tagged tag=a3 name=OK code=READ-ONLY() text=[READ-ONLY] Examine completed."}},
		{"search numbers, a group skipped, junk ignored",
			"* SEARCH 1 2 4294967295 4294967296 x7 (MODSEQ 917) 9\r\n",
			{"untagged name=SEARCH numbers=1,2,4294967295,9,"}},
		{"empty search", "* SEARCH\r\n", {"untagged name=SEARCH"}},
		{"status of an atom, a quoted and a literal mailbox",
			"* STATUS Lists/Rust (MESSAGES 3 UIDNEXT 9 UIDVALIDITY 7)\r\n"
			"* STATUS \"My \\\"Box\\\"\" (UIDVALIDITY 1 MESSAGES 0 UIDNEXT 1)\r\n"
			"* STATUS {9}\r\nEntw\xc3\xbcrfe (messages 12)\r\n",
			{"untagged name=STATUS mailbox=Lists/Rust messages=3 uidnext=9 uidvalidity=7",
				"untagged name=STATUS mailbox=My \"Box\" messages=0 uidnext=1 uidvalidity=1",
				"untagged name=STATUS mailbox=Entw\xc3\xbcrfe messages=12 uidnext=0 "
				"uidvalidity=0"}},
		{"status from NOTIFY: items not kept skipped, a 64-bit one too",
			"* STATUS Work (MESSAGES 1 UIDNEXT 2 UNSEEN 1 HIGHESTMODSEQ 18446744073709551615)\r\n",
			{"untagged name=STATUS mailbox=Work messages=1 uidnext=2 uidvalidity=0"}},
		{"status without its list keeps nothing", "* STATUS Work\r\n* STATUS\r\n",
			{"untagged name=STATUS", "untagged name=STATUS"}},
		{"flags of a message read elsewhere, in any case, among others",
			"* 3 FETCH (FLAGS (\\Seen))\r\n* 4 FETCH (UID 9 FLAGS (\\Flagged \\seen) MODSEQ "
			"(12))\r\n",
			{"untagged number=3 name=FETCH flags=seen", "untagged number=4 name=FETCH flags=seen"}},
		{"flags without \\Seen, or a flag that only begins like it",
			"* 5 FETCH (FLAGS ())\r\n* 6 FETCH (FLAGS (\\Answered \\Seenish))\r\n"
			"* 7 FETCH (FLAGS \\Seen)\r\n",
			{"untagged number=5 name=FETCH flags=unseen",
				"untagged number=6 name=FETCH flags=unseen",
				"untagged number=7 name=FETCH flags=seen"}},
		{"a literal's bytes never end or fake a response",
			"* 1 FETCH (BODY[] {14}\r\na1 OK fake\r\n\r\n)\r\na1 OK done\r\n",
			{"untagged number=1 name=FETCH", "tagged tag=a1 name=OK text=done"}},
		{"non-synchronising literal, two literals in a response",
			"* LIST () {1+}\r\n/ {5}\r\nINBOX\r\n* BYE going\r\n",
			{"untagged name=LIST", "untagged name=BYE text=going"}},
		{"a literal that ends in an announcement starts no second one",
			"* X {3}\r\n{9}\r\na2 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
			{"untagged name=X",
				"tagged tag=a2 name=NO code=AUTHENTICATIONFAILED() "
				"text=[AUTHENTICATIONFAILED] Authentication failed."}},
		{"continuation request", "+ idling\r\n+\r\n",
			{"continuation name= text=idling", "continuation name="}},
		{"a lone LF ends a line too", "* 2 EXPUNGE\n* BYE\n",
			{"untagged number=2 name=EXPUNGE", "untagged name=BYE"}},
		{"braces that are not a literal's announcement", "* OK {x}\r\n* OK {}\r\n* OK }\r\n",
			{"untagged name=OK text={x}", "untagged name=OK text={}", "untagged name=OK text=}"}},
		{"an unfinished line is no response", "* 3 EXISTS\r\n* 4 EXI",
			{"untagged number=3 name=EXISTS"}},
		{"an empty line", "\r\n", {"tagged name="}},
		{"status texts and continuations that end in braces hold no literal",
			"a1 OK done {5}\r\n* BYE gone {2+}\r\n* NO [ALERT] see {3}\r\n+ go {4}\r\n"
			"* 1 EXISTS\r\n",
			{"tagged tag=a1 name=OK text=done {5}", "untagged name=BYE text=gone {2+}",
				"untagged name=NO code=ALERT() text=[ALERT] see {3}",
				"continuation name= text=go {4}", "untagged number=1 name=EXISTS"}},
		{"responses without strings hold no literal",
			"* CAPABILITY IMAP4rev1 {3}\r\n* SEARCH 4 {3}\r\n* FLAGS {3}\r\n"
			"* 2 EXISTS {3}\r\n* 0 recent {3}\r\n* 3 EXPUNGE {3}\r\na1 OK\r\n",
			{"untagged name=CAPABILITY cap=IMAP4REV1 cap={3}", "untagged name=SEARCH numbers=4,",
				"untagged name=FLAGS", "untagged number=2 name=EXISTS",
				"untagged number=0 name=RECENT", "untagged number=3 name=EXPUNGE",
				"tagged tag=a1 name=OK"}},
		{"an announcement inside a quoted string is no literal",
			"* LIST () \"/\" \"INBOX {5}\r\n* LIST () \"/\" \"a\\\" {5}\r\na1 OK\r\n",
			{"untagged name=LIST", "untagged name=LIST", "tagged tag=a1 name=OK"}},
		{"a literal after a quoted string with an escaped quote",
			"* LIST () \"\\\"\" {5}\r\na1 OK\r\n* 1 EXISTS\r\n",
			{"untagged name=LIST", "untagged number=1 name=EXISTS"}},
		{"search: 0, leading zeros and signs are no UIDs",
			"* SEARCH 0 00 012 12 -1 +3 4294967295\r\n",
			{"untagged name=SEARCH numbers=12,4294967295,"}},
	};
	return cases;
}

std::vector<std::string>
ParseAll(const std::string& bytes, size_t piece)
{
	imapParser parser;
	imapResponse response;
	std::vector<std::string> responses;
	// Every complete response is drained after each piece, as a caller reading from a socket would
	// do. The piece size must not be 0, or the offset would never advance.
	for (size_t offset = 0; offset < bytes.size(); offset += piece) {
		parser.append(bytes.data() + offset, std::min(piece, bytes.size() - offset));
		while (parser.next(&response) == imapParser::kResponse)
			responses.push_back(Describe(response));
	}
	return responses;
}

TEST(ImapParser, ParsesEachCaseWholeAndInEveryPieceSize)
{
	for (const ParserCase& c : ParserCases()) {
		// The first size feeds the whole case at once. Size 1 splits every CRLF, announcement and
		// literal between two appends, and the others move the cuts around, so the result must not
		// depend on how the bytes arrive.
		for (size_t piece : {c.bytes.size(), size_t(1), size_t(2), size_t(3), size_t(7)})
			EXPECT_EQ(ParseAll(c.bytes, piece), c.responses) << c.name << ", pieces of " << piece;
	}
}

// The sizes of the responses are the bytes they took, literals included.
TEST(ImapParser, SizesAddUpToTheBytesOfTheResponses)
{
	for (const ParserCase& c : ParserCases()) {
		imapParser parser;
		parser.append(c.bytes.data(), c.bytes.size());
		imapResponse response;
		size_t sizes = 0;
		while (parser.next(&response) == imapParser::kResponse)
			sizes += response.size;
		// Bytes after the last LF belong to an unfinished response and are not counted. For "* 3
		// EXISTS\r\n* 4 EXI" the LF is at index 11, so the sizes must come to 12.
		EXPECT_EQ(sizes, c.bytes.rfind('\n') + 1) << c.name;
	}
}

// Parses a single response directly, without the framing of imapParser, so the line is given
// without its CRLF and may hold text of any length.
imapResponse
ParseOne(const std::string& line)
{
	imapResponse response;
	imapResponseParser::parse(line.data(), line.size(), &response);
	return response;
}

size_t
CapabilityBytes(const imapResponse& response)
{
	size_t bytes = 0;
	// The extra byte for each name stands for the space that separated it, so that many short
	// names are measured as they were on the wire.
	for (const std::string& capability : response.capabilities)
		bytes += capability.size() + 1;
	return bytes;
}

// However long a response, what it keeps is small: no text or word past
// kMaxText bytes, no more capability names than kMaxText bytes hold.
TEST(ImapParser, KeepsLittleOfAHugeResponse)
{
	const size_t kMax = imapParser::kMaxText;
	const std::string run(1 << 20, 'x');
	std::string names;
	// Each repeat is 10 bytes with its space, so the names come to 1000000 bytes, close to the 1
	// MiB of the single run.
	for (int i = 0; i < 100000; i++)
		names += " IMAP4rev1";
	const std::vector<std::pair<const char*, std::string>> cases = {
		{"status text", "a1 NO " + run},
		{"tag", run + " OK"},
		{"name", "* " + run},
		{"code", "* OK [" + run + "] text"},
		{"code text", "* OK [ALERT " + run + "] text"},
		{"continuation text", "+ " + run},
		{"capability response", "* CAPABILITY" + names},
		{"capability code", "* OK [CAPABILITY" + names + "] ready"},
		{"one capability name", "* CAPABILITY " + run},
	};
	for (const auto& [name, line] : cases) {
		imapResponse response = ParseOne(line);
		for (const std::string* text :
			{&response.tag, &response.name, &response.code, &response.codeText, &response.text})
			EXPECT_LE(text->size(), kMax) << name;
		// Twice the bound leaves room for a last name that carries the total over kMaxText.
		EXPECT_LT(CapabilityBytes(response), 2 * kMax) << name;
	}
	// The lower limit rules out meeting the bound by dropping the whole list: names are kept until
	// about kMaxText bytes are used.
	EXPECT_GE(CapabilityBytes(ParseOne("* CAPABILITY" + names)), kMax);
	EXPECT_EQ(ParseOne("a1 NO " + run).text, run.substr(0, kMax));
}

// A text cut short never ends in part of a UTF-8 sequence.
TEST(ImapParser, CutsALongTextOnAUtf8Boundary)
{
	const size_t kMax = imapParser::kMaxText;
	// The character takes four bytes, so from these starts it ends one to four bytes past the
	// bound. Starting at kMax - 3 it would end at kMax + 1: the three bytes that fit are dropped
	// too, and only the x's before it remain.
	for (size_t before : {kMax - 3, kMax - 2, kMax - 1, kMax}) {
		std::string text = std::string(before, 'x') + "\xf0\x9f\x93\xa7" + std::string(100, 'y');
		imapResponse response = ParseOne("a1 NO " + text);
		size_t kept = before + 4 <= kMax ? before + 4 : before;
		EXPECT_EQ(response.text, text.substr(0, kept)) << before;
	}
}

// A SEARCH response keeps its first kMaxNumbers UIDs and says when more
// followed.
TEST(ImapParser, SearchKeepsAtMostTheBoundOfNumbers)
{
	// Exactly the bound must not raise tooManyNumbers; one more number must raise it without being
	// stored. The same UID is repeated, so this also relies on repeats being kept.
	for (size_t count : {imapParser::kMaxNumbers, imapParser::kMaxNumbers + 1}) {
		std::string line = "* SEARCH";
		line.reserve(2 * count + 8);
		for (size_t i = 0; i < count; i++)
			line += " 7";
		imapResponse response = ParseOne(line);
		EXPECT_EQ(response.numbers.size(), imapParser::kMaxNumbers) << count;
		EXPECT_EQ(response.tooManyNumbers, count > imapParser::kMaxNumbers) << count;
	}
}

TEST(ImapParser, SearchOfFiftyThousandUids)
{
	std::string line = "* SEARCH";
	for (uint32 uid = 1; uid <= 50000; uid++)
		line += " " + std::to_string(uid);
	imapParser parser;
	parser.append(line.data(), line.size());
	imapResponse response;
	// Without its line end the response is incomplete however much has arrived. The parser has to
	// hold these bytes, since the CRLF appended next comes alone and must complete them.
	EXPECT_EQ(parser.next(&response), imapParser::kNeedMore);
	parser.append("\r\n", 2);
	ASSERT_EQ(parser.next(&response), imapParser::kResponse);
	ASSERT_EQ(response.numbers.size(), 50000u);
	EXPECT_EQ(response.numbers.front(), 1u);
	EXPECT_EQ(response.numbers.back(), 50000u);
}

// Past the bound the parser stops for good and holds nothing, whether the
// line runs on or a literal announces too much.
TEST(ImapParser, ResponsePastTheBoundIsTooLargeAndLetGo)
{
	const std::string block(1024 * 1024, '7');
	imapParser parser;
	imapResponse response;
	parser.append("* SEARCH ", 9);
	imapParser::Result result = imapParser::kNeedMore;
	size_t fed = 9;
	// The second condition ends the loop about one block past the bound, so a parser that never
	// refuses fails the checks below instead of being fed forever.
	while (result == imapParser::kNeedMore && fed <= imapParser::kMaxResponse + block.size()) {
		parser.append(block.data(), block.size());
		fed += block.size();
		result = parser.next(&response);
	}
	EXPECT_EQ(result, imapParser::kTooLarge);
	EXPECT_GT(fed, imapParser::kMaxResponse);
	// A line end and a well-formed reply do not bring the parser back: once it has given
	// kTooLarge, the connection's bytes can no longer be framed and it gives the same result
	// again.
	parser.append("\r\na1 OK\r\n", 9);
	EXPECT_EQ(parser.next(&response), imapParser::kTooLarge);

	// Only the announcement is fed, with none of the literal's bytes, so the refusal has to come
	// from the announced size. 67108865 is 64 MiB plus one byte, and 99999999999 does not fit in
	// 32 bits, which a wrapped size would hide.
	for (const char* announcement : {"* 1 FETCH (BODY[] {67108865}\r\n", "* X {99999999999}\r\n"}) {
		imapParser literal;
		literal.append(announcement, strlen(announcement));
		EXPECT_EQ(literal.next(&response), imapParser::kTooLarge) << announcement;
	}
}

// A response of exactly the bound is still read.
TEST(ImapParser, ResponseOfTheBoundIsRead)
{
	std::string line = "* SEARCH ";
	// The line is filled up to exactly kMaxResponse bytes, and its CRLF comes on top. The long run
	// of 1s is far too large for a UID and is ignored, so the 5 put into the last two bytes is the
	// only number left, which proves that the line was read to its end.
	line.resize(imapParser::kMaxResponse, '1');
	line.replace(line.size() - 2, 2, " 5");
	imapParser parser;
	parser.append(line.data(), line.size());
	parser.append("\r\n", 2);
	imapResponse response;
	ASSERT_EQ(parser.next(&response), imapParser::kResponse);
	ASSERT_EQ(response.numbers.size(), 1u);
	EXPECT_EQ(response.numbers[0], 5u);
}

// The pieces are what the client sends one at a time. A piece that ends in an announcement such as
// {5} must be followed by the server's go-ahead before the next one is sent.
struct LoginCase {
	const char* name;
	std::string user, password;
	bool literalPlus;
	std::vector<std::string> pieces;
};

TEST(ImapCommand, LoginQuotesOrSendsLiterals)
{
	// Quotes and backslashes can be escaped in a quoted string, but eight-bit bytes, CR, LF and
	// NUL need a literal. With both values as literals, the second piece carries the user name's
	// bytes and then the announcement of the password. With LITERAL+ the sizes are written as {1+}
	// and there is nothing to wait for, so all goes in one piece. The password with a NUL is built
	// with its length, since a plain C string would end at the NUL.
	const std::vector<LoginCase> cases = {
		{"plain", "test", "secret", false, {"a1 LOGIN \"test\" \"secret\"\r\n"}},
		{"quote and backslash escaped", "a\"b", "c\\d e", false,
			{"a1 LOGIN \"a\\\"b\" \"c\\\\d e\"\r\n"}},
		{"empty", "", "", false, {"a1 LOGIN \"\" \"\"\r\n"}},
		{"eight-bit password as a literal", "test", "p\xc3\xa4ss", false,
			{"a1 LOGIN \"test\" {5}\r\n", "p\xc3\xa4ss\r\n"}},
		{"both literals", "u\r\n", std::string("p\0q", 3), false,
			{"a1 LOGIN {3}\r\n", "u\r\n {3}\r\n", std::string("p\0q\r\n", 5)}},
		{"LITERAL+ sends one piece", "\xff", "x\ny", true,
			{"a1 LOGIN {1+}\r\n\xff {3+}\r\nx\ny\r\n"}},
	};
	for (const LoginCase& c : cases)
		EXPECT_EQ(imapCommand::login("a1", c.user, c.password, c.literalPlus), c.pieces) << c.name;
}

// What the builder makes, the parser reads back as one tagged command line
// (the server's side of the framing), whatever the user name and password.
TEST(ImapCommand, LoginFramesAsOneLineWithItsLiterals)
{
	// The fixed seed gives the same 500 rounds on each run, so a failing round number can be
	// repeated.
	std::mt19937 random(7);
	for (int round = 0; round < 500; round++) {
		std::string user, password;
		// Lengths run from 0 to 5 and bytes over all 256 values, so empty strings, quotes, line
		// ends and NULs can all turn up.
		for (int i = random() % 6; i > 0; i--)
			user += (char)(random() % 256);
		for (int i = random() % 6; i > 0; i--)
			password += (char)(random() % 256);
		std::string bytes;
		// Odd rounds use LITERAL+ and even ones do not. The pieces are joined without any
		// go-ahead, because the parser frames {n} and {n+} alike.
		for (const std::string& piece : imapCommand::login("a9", user, password, round % 2))
			bytes += piece;
		imapParser parser;
		parser.append(bytes.data(), bytes.size());
		imapResponse response;
		ASSERT_EQ(parser.next(&response), imapParser::kResponse) << round;
		EXPECT_EQ(response.tag, "a9");
		EXPECT_EQ(response.name, "LOGIN");
		// Nothing may be left that reads as a second response; a user name or password that broke
		// out of its string would show here.
		EXPECT_EQ(parser.next(&response), imapParser::kNeedMore) << round;
	}
}

// A folder's name goes as an atom where it is one, else quoted or as a
// literal; NOTIFY SET lists the folders as atoms or quoted strings.
TEST(ImapCommand, FolderNamesAsAtomsQuotedOrLiterals)
{
	using Pieces = std::vector<std::string>;
	// An empty name has to be quoted, as an atom needs at least one character, and {x} is quoted
	// because a brace cannot stand in an atom. The & and - of Entw&APw-rfe are allowed in one.
	// Eight-bit names go as literals, where the rest of the command follows the name's bytes in
	// the second piece, or in the same one with LITERAL+.
	struct {
		const char* mailbox;
		bool literalPlus;
		Pieces pieces;
	} cases[] = {
		{"INBOX", false, {"a3 STATUS INBOX (MESSAGES)\r\n"}},
		{"Lists/Rust", false, {"a3 STATUS Lists/Rust (MESSAGES)\r\n"}},
		{"Entw&APw-rfe", false, {"a3 STATUS Entw&APw-rfe (MESSAGES)\r\n"}},
		{"My Box", false, {"a3 STATUS \"My Box\" (MESSAGES)\r\n"}},
		{"a\"b\\c", false, {"a3 STATUS \"a\\\"b\\\\c\" (MESSAGES)\r\n"}},
		{"{x}", false, {"a3 STATUS \"{x}\" (MESSAGES)\r\n"}},
		{"", false, {"a3 STATUS \"\" (MESSAGES)\r\n"}},
		{"Entw\xc3\xbcrfe", false, {"a3 STATUS {9}\r\n", "Entw\xc3\xbcrfe (MESSAGES)\r\n"}},
		{"Entw\xc3\xbcrfe", true, {"a3 STATUS {9+}\r\nEntw\xc3\xbcrfe (MESSAGES)\r\n"}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(imapCommand::withMailbox("a3", "STATUS", c.mailbox, "(MESSAGES)", c.literalPlus),
			c.pieces)
			<< c.mailbox;
	// Unlike withMailbox(), this gives one string with no tag and no CRLF, so the caller has to
	// add both.
	EXPECT_EQ(imapCommand::notifySet({"INBOX", "Lists/Rust", "My \"Box\""}),
		"NOTIFY SET (selected (MessageNew MessageExpunge)) (mailboxes (INBOX Lists/Rust \"My "
		"\\\"Box\\\"\") (MessageNew MessageExpunge FlagChange))");
}

}  // namespace
