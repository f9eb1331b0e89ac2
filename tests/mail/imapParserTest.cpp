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
	// The kind is used as an index, so the strings must stand in the order of the enumerators'
	// values 0, 1 and 2. A fourth kind would read past the end of the array.
	static const char* kinds[] = {"tagged", "untagged", "continuation"};
	std::string text = kinds[response.kind];
	// Empty fields are left out, so an expected string also says that nothing more was filled in:
	// "* BYE" must give just "untagged name=BYE".
	if (!response.tag.empty())
		text += " tag=" + response.tag;
	// The flag decides, not the value: "* 0 RECENT" has to show number=0, while "* BYE" shows no
	// number.
	if (response.hasNumber)
		text += " number=" + std::to_string(response.number);
	// Written even when empty, so a bare "+" gives "continuation name=".
	text += " name=" + response.name;
	if (!response.code.empty())
		text += " code=" + response.code + "(" + response.codeText + ")";
	if (!response.text.empty())
		text += " text=" + response.text;
	for (const std::string& capability : response.capabilities)
		text += " cap=" + capability;
	if (!response.numbers.empty()) {
		// Every number gets a comma, the last one too, so the expected strings end in one:
		// "numbers=1,2,4294967295,9,".
		text += " numbers=";
		for (uint32 number : response.numbers)
			text += std::to_string(number) + ",";
	}
	return text;
}

// Bytes to feed and the responses they must yield, in order and in the form Describe() gives them.
struct ParserCase {
	const char* name;
	std::string bytes;
	std::vector<std::string> responses;
};

const std::vector<ParserCase>&
ParserCases()
{
	// The counts in the literals matter. {14} covers "a1 OK fake" (10 bytes) and two line ends
	// (4), so the ")" after them still belongs to the FETCH. {3} covers just "{9}", and the line
	// end after it closes the response. In the search row 4294967296 is 2^32, one more than a
	// uint32 holds, and is dropped like x7.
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
	};
	return cases;
}

std::vector<std::string>
ParseAll(const std::string& bytes, size_t piece)
{
	imapParser parser;
	// The same object is handed to next() each time, so a field left over from the response before
	// would show up in the next description.
	imapResponse response;
	std::vector<std::string> responses;
	// The last piece may be shorter: 5 bytes in pieces of 2 go in as 2, 2 and 1. A piece size of 0
	// would loop forever on bytes that are not empty.
	for (size_t offset = 0; offset < bytes.size(); offset += piece) {
		parser.append(bytes.data() + offset, std::min(piece, bytes.size() - offset));
		// One piece can complete several responses, so the parser is drained before it gets more.
		// The loop also ends on kTooLarge.
		while (parser.next(&response) == imapParser::kResponse)
			responses.push_back(Describe(response));
	}
	return responses;
}

TEST(ImapParser, ParsesEachCaseWholeAndInEveryPieceSize)
{
	for (const ParserCase& c : ParserCases()) {
		// Size 1 cuts through every line end and every literal's announcement; the other sizes
		// shift the cuts. The result must not depend on them.
		for (size_t piece : {c.bytes.size(), size_t(1), size_t(2), size_t(3), size_t(7)})
			EXPECT_EQ(ParseAll(c.bytes, piece), c.responses) << c.name << ", pieces of " << piece;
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
	// All the numbers are in, but without a line end there is no response yet.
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
	// The second condition ends the loop if the parser refuses nothing, so that the test fails
	// instead of feeding it without end.
	while (result == imapParser::kNeedMore && fed <= imapParser::kMaxResponse + block.size()) {
		parser.append(block.data(), block.size());
		fed += block.size();
		result = parser.next(&response);
	}
	EXPECT_EQ(result, imapParser::kTooLarge);
	// The refusal must not come early either, with no more than the bound fed.
	EXPECT_GT(fed, imapParser::kMaxResponse);
	// A line end and a whole tagged reply do not bring the parser back.
	parser.append("\r\na1 OK\r\n", 9);
	EXPECT_EQ(parser.next(&response), imapParser::kTooLarge);

	// The announcement alone must be refused, before any byte of the literal arrives. 67108865 is
	// 64 MiB plus one; 99999999999 does not even fit in 32 bits.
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
	line.resize(imapParser::kMaxResponse, '1');
	// The line is now exactly kMaxResponse bytes long without its line end. The run of ones is too
	// big for a uint32 and is dropped, so 5 is the one number left, and it proves that the tail
	// was read.
	line.replace(line.size() - 2, 2, " 5");
	imapParser parser;
	parser.append(line.data(), line.size());
	parser.append("\r\n", 2);
	imapResponse response;
	ASSERT_EQ(parser.next(&response), imapParser::kResponse);
	ASSERT_EQ(response.numbers.size(), 1u);
	EXPECT_EQ(response.numbers[0], 5u);
}

// The pieces are what the client sends in turn. Without literalPlus a piece ends after each
// literal's announcement, where the client must wait for the server's continuation.
struct LoginCase {
	const char* name;
	std::string user, password;
	bool literalPlus;
	std::vector<std::string> pieces;
};

TEST(ImapCommand, LoginQuotesOrSendsLiterals)
{
	// Literal lengths count bytes, not characters: the password with the two-byte letter is {5}.
	// Strings with a NUL are built with an explicit length, since the NUL would otherwise end
	// them.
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
	// The fixed seed gives the same names and passwords on every run, so a failing round can be
	// repeated.
	std::mt19937 random(7);
	for (int round = 0; round < 500; round++) {
		std::string user, password;
		// Lengths run from 0 to 5 and bytes from 0 to 255, so empty strings, quotes, NUL and line
		// ends can all occur.
		for (int i = random() % 6; i > 0; i--)
			user += (char)(random() % 256);
		for (int i = random() % 6; i > 0; i--)
			password += (char)(random() % 256);
		std::string bytes;
		// The pieces are joined as the server would see them. Odd rounds use LITERAL+, even rounds
		// do not.
		for (const std::string& piece : imapCommand::login("a9", user, password, round % 2))
			bytes += piece;
		imapParser parser;
		parser.append(bytes.data(), bytes.size());
		imapResponse response;
		ASSERT_EQ(parser.next(&response), imapParser::kResponse) << round;
		EXPECT_EQ(response.tag, "a9");
		EXPECT_EQ(response.name, "LOGIN");
		// Nothing may be left that reads as a second line, even when the password itself holds
		// line ends.
		EXPECT_EQ(parser.next(&response), imapParser::kNeedMore) << round;
	}
}

}  // namespace
