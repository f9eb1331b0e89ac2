// The header summary against a table of headers as mail programs write
// them: encodings, charsets, folding, raw UTF-8, broken and hostile bytes.
#include <headerSummary.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds raw header text to headerSummary::fromHeader() and compares the sender, subject and date
// it returns. Ordinary headers are rows of one table with exact results. Broken encoded words,
// long subjects, the size bound and the date have tests of their own, because there a property or
// a limit matters more than one text. The last test checks line(), which joins sender and subject
// for display.
struct Case {
	const char* what;
	std::string header;
	std::string sender;
	std::string subject;
};

// A missing Subject and a blank one both give "(no subject)". Of "red", ESC, "[31m al", CR, "ert"
// only the two control characters go, so "[31m" stays as text. Each byte that is not UTF-8 becomes
// one U+FFFD (EF BF BD), so the row with 0xE9 and 0xFF expects two of them.
const Case kCases[] = {
	{"plain ASCII", "From: Laura Lane <laura@example.org>\r\nSubject: Lunch on Friday?\r\n",
		"Laura Lane", "Lunch on Friday?"},
	{"raw UTF-8", "From: Jürgen Groß <j@example.org>\r\nSubject: Grüße aus Köln\r\n", "Jürgen Groß",
		"Grüße aus Köln"},
	{"UTF-8 B",
		"From: =?UTF-8?B?Sm9zw6k=?= <jose@example.org>\r\nSubject: =?UTF-8?B?Q2Fmw6k=?=\r\n",
		"José", "Café"},
	{"Latin-1 Q with underscores",
		"From: a@example.org\r\nSubject: =?ISO-8859-1?Q?Caf=E9_au_lait?=\r\n", "a@example.org",
		"Café au lait"},
	{"ISO-2022-JP B", "From: a@example.org\r\nSubject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n",
		"a@example.org", "テスト"},
	{"two adjacent words joined",
		"From: a@example.org\r\nSubject: =?UTF-8?Q?Hello?= =?UTF-8?Q?World?=\r\n", "a@example.org",
		"HelloWorld"},
	{"folded over three lines", "From: a@example.org\r\nSubject: one\r\n two\r\n\tthree\r\n",
		"a@example.org", "one two three"},
	{"no subject", "From: a@example.org\r\nDate: Fri, 1 Jan 2027 10:42:00 +0000\r\n",
		"a@example.org", "(no subject)"},
	{"empty subject", "From: a@example.org\r\nSubject:   \r\n", "a@example.org", "(no subject)"},
	{"address only", "From: karl@example.org\r\nSubject: x\r\n", "karl@example.org", "x"},
	{"address in brackets only", "From: <karl@example.org>\r\nSubject: x\r\n", "karl@example.org",
		"x"},
	{"quoted name with a comma", "From: \"Kent, Karl\" <karl@example.org>\r\nSubject: x\r\n",
		"Kent, Karl", "x"},
	{"escape sequence and CR dropped", "From: a@example.org\r\nSubject: red\x1b[31m al\rert\r\n",
		"a@example.org", "red[31m alert"},
	{"markup kept as typed", "From: a@example.org\r\nSubject: <b>&amp; \r\n", "a@example.org",
		"<b>&amp;"},
	{"raw bytes that are not UTF-8", "From: a@example.org\r\nSubject: caf\xe9 \xff!\r\n",
		"a@example.org", "caf\xEF\xBF\xBD \xEF\xBF\xBD!"},
	{"LF line ends, field names in any case", "FROM: Laura <l@example.org>\nsubject: hi\n", "Laura",
		"hi"},
	{"the body is not read", "From: a@example.org\r\n\r\nSubject: not this\r\n", "a@example.org",
		"(no subject)"},
	{"no From", "Subject: hi\r\n", "(unknown sender)", "hi"},
};

TEST(HeaderSummary, DecodesEveryCaseOfTheTable)
{
	for (const Case& c : kCases) {
		headerSummary summary = headerSummary::fromHeader(c.header.data(), c.header.size());
		EXPECT_EQ(summary.sender, c.sender) << c.what;
		EXPECT_EQ(summary.subject, c.subject) << c.what;
	}
}

// Whatever GMime makes of a broken word or an unknown charset, what comes
// out is valid UTF-8 without control characters.
TEST(HeaderSummary, BrokenWordsGiveCleanText)
{
	// In turn: base64 with illegal characters, a charset that does not exist, bytes that are never
	// valid in UTF-8, and two adjacent words of different charsets, the second holding the lone
	// byte 0xFF.
	const std::string headers[] = {"Subject: =?UTF-8?B?w6k*!!!?=\r\n",
		"Subject: =?X-NO-SUCH-CHARSET?Q?caf=E9?=\r\n", "Subject: =?UTF-8?Q?=FF=FE?=\r\n",
		"Subject: =?ISO-8859-1?B?6Q==?= =?UTF-8?B?/w==?=\r\n"};
	for (const std::string& header : headers) {
		headerSummary summary = headerSummary::fromHeader(header.data(), header.size());
		EXPECT_FALSE(summary.subject.empty()) << header;
		// The loop variable must be unsigned: where char is signed, the bytes of a multi-byte
		// character would be negative and fail the test against 0x20.
		for (unsigned char c : summary.subject)
			EXPECT_TRUE(c >= 0x20 && c != 0x7f) << header;
	}
	std::string broken = "Subject: =?UTF-8?B?w6k*!!!?=\r\n";
	EXPECT_EQ(headerSummary::fromHeader(broken.data(), broken.size()).subject,
		"=?UTF-8?B?w6k*!!!?=")
		<< "a word that decodes to nothing is shown as it came";
	std::string unknown = "Subject: =?X-NO-SUCH-CHARSET?Q?caf=E9?=\r\n";
	// Only the ASCII part is required to survive; what stands for the byte E9 is left open.
	EXPECT_NE(headerSummary::fromHeader(unknown.data(), unknown.size()).subject.find("caf"),
		std::string::npos);
}

TEST(HeaderSummary, LongSubjectIsCutOnACharacterBoundary)
{
	std::string ascii = "Subject: " + std::string(10000, 'x') + "\r\n";
	EXPECT_EQ(headerSummary::fromHeader(ascii.data(), ascii.size()).subject,
		std::string(200, 'x') + "…");

	// Each é is two bytes, so 300 of them are 600 bytes. The cut counts characters, not bytes: 200
	// characters are the first 400 bytes, and a cut at 200 bytes would fail here.
	std::string wide;
	for (int i = 0; i < 300; i++)
		wide += "é";
	std::string header = "Subject: " + wide + "\r\n";
	EXPECT_EQ(headerSummary::fromHeader(header.data(), header.size()).subject,
		wide.substr(0, 400) + "…");

	// Exactly 200 characters is still within the limit, so no ellipsis is added.
	std::string exact = "Subject: " + std::string(200, 'y') + "\r\n";
	EXPECT_EQ(headerSummary::fromHeader(exact.data(), exact.size()).subject, std::string(200, 'y'));
}

TEST(HeaderSummary, ReadsAtMostTheBoundOfAHeader)
{
	// The filler's value alone is as long as the bound, so the Subject line starts beyond it and
	// must read as missing.
	std::string header =
		"X-Filler: " + std::string(headerSummary::kMaxHeader, 'f') + "\r\nSubject: too far\r\n";
	EXPECT_EQ(headerSummary::fromHeader(header.data(), header.size()).subject, "(no subject)");
}

TEST(HeaderSummary, ReadsTheDate)
{
	std::string header = "Date: Fri, 1 Jan 2027 10:42:00 +0000\r\n";
	headerSummary summary = headerSummary::fromHeader(header.data(), header.size());
	EXPECT_TRUE(summary.hasDate);
	// Seconds since 1970 in UTC: 20819 days up to 1 January 2027 make 1798761600, and 10:42 adds
	// 38520.
	EXPECT_EQ(summary.date, 1798800120);
	// A date that cannot be parsed shows in hasDate, so callers have to look there before they use
	// date.
	std::string none = "Date: sometime\r\n";
	EXPECT_FALSE(headerSummary::fromHeader(none.data(), none.size()).hasDate);
}

TEST(HeaderSummary, LineNamesSenderAndSubject)
{
	std::string header = "From: Laura Lane <l@example.org>\r\nSubject: Lunch on Friday?\r\n";
	EXPECT_EQ(headerSummary::fromHeader(header.data(), header.size()).line(),
		"Laura Lane — Lunch on Friday?");
}

}  // namespace
