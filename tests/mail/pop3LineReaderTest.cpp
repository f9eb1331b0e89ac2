// The line splitting and reply parsing of the POP3 check, on byte strings.
#include "pop3LineReader.h"
#include "pop3Reply.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One stream and the lines it must yield however it is cut up: SplitsLinesWholeAndInPieces runs
// each row whole, byte by byte and in random pieces against the same lines.
struct ReaderCase {
	const char* name;
	std::string bytes;
	std::vector<std::string> lines;  // in order; the last may come only at the end
};

std::string
Repeat(char c, size_t count)
{
	return std::string(count, c);
}

const std::vector<ReaderCase>&
ReaderCases()
{
	// A CR ends a line at once, so the LF after it turns up at the front of the next line:
	// "\r\n\r\n" gives "" for the first CR, "\n" for the LF and second CR, and the last LF alone
	// gives nothing. That leading LF counts towards the 511 bytes kept, which is why "\n" and 599
	// x come back as "\n" and 510 x.
	static const std::vector<ReaderCase> cases = {
		{"greeting has no leading LF, later lines do", "+OK ready\r\n+OK user\r\n+OK 3 120\r\n",
			{"+OK ready", "\n+OK user", "\n+OK 3 120"}},
		{"a CR alone ends a line", "a\rb\r", {"a", "b"}},
		{"empty lines", "\r\n\r\n", {"", "\n"}},
		{"partial line at the end is the last line", "+OK 1\r\n+OK par", {"+OK 1", "\n+OK par"}},
		{"only the LF of the last line end is left: nothing more", "+OK\r\n", {"+OK"}},
		{"600-byte line keeps 511 and drops the rest", "\n" + Repeat('x', 599) + "\r\n+OK next\r",
			{"\n" + Repeat('x', 510), "\n+OK next"}},
		{"511 bytes then CR is one line of 511", Repeat('y', 511) + "\r\nz\r",
			{Repeat('y', 511), "\nz"}},
		{"CR as the 511th byte ends a line of 510", Repeat('w', 510) + "\r\nz\r",
			{Repeat('w', 510), "\nz"}},
		{"over-long last line without CR", Repeat('v', 700), {Repeat('v', 511)}},
	};
	return cases;
}

// Feeds the bytes in pieces whose sizes come from sizes (cycled), then ends
// the stream; returns every line read.
std::vector<std::string>
ReadAll(const std::string& bytes, const std::vector<size_t>& sizes)
{
	pop3LineReader reader;
	std::vector<std::string> lines;
	BString line;
	size_t offset = 0;
	for (size_t piece = 0; offset < bytes.size(); piece++) {
		// The last piece is cut to what is left. sizes must be non-empty and hold no 0: a zero
		// size would leave offset where it is and the loop would not end.
		size_t size = std::min(sizes[piece % sizes.size()], bytes.size() - offset);
		reader.append(bytes.data() + offset, (int32)size);
		offset += size;
		// One piece can complete several lines, so the reader is drained before more is appended.
		// The copy takes the length from line, which is reused for the next one.
		while (reader.nextLine(&line))
			lines.emplace_back(line.String(), line.Length());
	}
	// What no CR has ended comes out here, such as "\n+OK par"; a lone LF left over from the last
	// line end makes no line.
	if (reader.lastLine(&line))
		lines.emplace_back(line.String(), line.Length());
	// Taking the last line uses it up, so a second call must find nothing. This is an EXPECT
	// because gtest's ASSERT macros need a function returning void.
	EXPECT_FALSE(reader.lastLine(&line));
	return lines;
}

TEST(Pop3LineReader, SplitsLinesWholeAndInPieces)
{
	// The fixed seed gives the same pieces on each run with the same standard library, so a
	// failure can be repeated.
	std::mt19937 random(20231114);
	for (const ReaderCase& test : ReaderCases()) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(ReadAll(test.bytes, {test.bytes.size()}), test.lines);
		// Single bytes put a cut at every position, including between a CR and its LF and on both
		// sides of the 511th byte.
		EXPECT_EQ(ReadAll(test.bytes, {1}), test.lines);
		for (int round = 0; round < 20; round++) {
			// ReadAll cycles through these eight sizes, so a long row of 600 bytes or more gets a
			// whole pattern of cuts, not only eight pieces.
			std::vector<size_t> sizes;
			for (int i = 0; i < 8; i++)
				sizes.push_back(std::uniform_int_distribution<size_t>(1, 40)(random));
			EXPECT_EQ(ReadAll(test.bytes, sizes), test.lines);
		}
	}
}

TEST(Pop3LineReader, WaitsForTheCarriageReturn)
{
	pop3LineReader reader;
	BString line;
	reader.append("+OK rea", 7);
	EXPECT_FALSE(reader.nextLine(&line));
	reader.append("dy\r", 3);
	ASSERT_TRUE(reader.nextLine(&line));
	EXPECT_STREQ(line.String(), "+OK ready");
	EXPECT_FALSE(reader.nextLine(&line));
	// After reset() the end of the stream must yield no line either.
	reader.reset();
	EXPECT_FALSE(reader.lastLine(&line));
}

// After the first line of bytes, byte by byte: how many more the line end
// takes, and what is left after it (the last line).
TEST(Pop3LineReader, TakesTheLineEndAndNothingBeyond)
{
	// In "+OK\rX" the X has to arrive before the reader can tell that no LF follows, so one byte
	// is needed and that byte must stay for the next line. For 600 x the line is handed out at 511
	// bytes, leaving 89 x, the CR and the LF: 91.
	struct {
		const char* name;
		std::string bytes;
		size_t needed;  // bytes after the first line's CR before takeLineEnd()
		std::string after;
	} cases[] = {
		{"LF after the CR", "+OK Begin TLS\r\n\x16\x03", 1, "\x16\x03"},
		{"a CR alone", "+OK\rX", 1, "X"},
		{"the rest of an over-long line", Repeat('x', 600) + "\r\nrest", 600 - 511 + 2, "rest"},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		pop3LineReader reader;
		BString line;
		size_t offset = 0;
		// Feeding single bytes makes offset the exact count at which the line came out. The loop
		// has no other end, so each row must hold a complete first line.
		while (!reader.nextLine(&line))
			reader.append(test.bytes.data() + offset++, 1);
		size_t taken = offset;
		while (!reader.takeLineEnd())
			reader.append(test.bytes.data() + offset++, 1);
		EXPECT_EQ(offset - taken, test.needed);
		// For "+OK\rX" everything has been fed by now and this appends zero bytes; the X must
		// still come out as the last line.
		reader.append(test.bytes.data() + offset, (int32)(test.bytes.size() - offset));
		ASSERT_TRUE(reader.lastLine(&line));
		EXPECT_EQ(std::string(line.String(), line.Length()), test.after);
	}
}

TEST(Pop3Reply, Parses)
{
	// A leading LF is not part of the text. The count is read only directly after "+OK ", so "+OK
	// x 12" and "+OK -4 12" both give 0, as does a reply with no number.
	struct {
		const char* line;
		bool positive;
		const char* text;
		int32 count;
	} cases[] = {
		{"+OK Dovecot ready.", true, "+OK Dovecot ready.", 0},
		{"\n+OK 3 1024", true, "+OK 3 1024", 3},
		{"\n+OK 12", true, "+OK 12", 12},
		{"\n+OK 50000 999", true, "+OK 50000 999", 50000},
		{"\n+OK", true, "+OK", 0},
		{"\n-ERR [AUTH] Authentication failed.", false, "-ERR [AUTH] Authentication failed.", 0},
		{"\n+OK x 12", true, "+OK x 12", 0},
		{"\n+OK -4 12", true, "+OK -4 12", 0},
		{"", false, "", 0},
		{"\n+O", false, "+O", 0},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.line);
		BString line(test.line);
		EXPECT_EQ(pop3Reply::isPositive(line), test.positive);
		EXPECT_STREQ(pop3Reply::text(line).String(), test.text);
		EXPECT_EQ(pop3Reply::messageCount(line), test.count);
	}
}

// Lines of a multi-line reply: the end, byte-stuffing, and which UIDL
// lines hold an identifier (none: nullptr).
TEST(Pop3Reply, ListingLines)
{
	// Only a lone dot ends a listing; otherwise one leading dot is removed, so ".." reads as ".".
	// An identifier needs digits from the first character, a space and something after it, judged
	// once the dot is gone: ".4 stuffed" gives "stuffed", while "..5 x" becomes ".5 x" and gives
	// none. The first space divides, so later ones belong to the identifier.
	struct {
		const char* line;
		bool end;
		const char* listed;
		const char* identifier;
	} cases[] = {
		{"\n1 abcdef", false, "1 abcdef", "abcdef"},
		{"\n12 UID12-xyz", false, "12 UID12-xyz", "UID12-xyz"},
		{"\n3 two spaces", false, "3 two spaces", "two spaces"},
		{"\n.", true, "", nullptr},
		{".", true, "", nullptr},
		{"\n..", false, ".", nullptr},
		{"\n...", false, "..", nullptr},
		{"\n.4 stuffed", false, "4 stuffed", "stuffed"},
		{"\n..5 x", false, ".5 x", nullptr},
		{"\nnospace", false, "nospace", nullptr},
		{"\n7", false, "7", nullptr},
		{"\n7 ", false, "7 ", nullptr},
		{"\n 7 x", false, " 7 x", nullptr},
		{"\n7x y", false, "7x y", nullptr},
		{"\n-7 y", false, "-7 y", nullptr},
		{"\n+OK 2 20", false, "+OK 2 20", nullptr},
		{"", false, "", nullptr},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.line);
		BString line(test.line);
		EXPECT_EQ(pop3Reply::isListingEnd(line), test.end);
		EXPECT_STREQ(pop3Reply::listingLine(line).String(), test.listed);
		// The preset text shows that a line without an identifier leaves the caller's string as it
		// was.
		BString identifier("unchanged");
		EXPECT_EQ(pop3Reply::identifier(line, &identifier), test.identifier != nullptr);
		EXPECT_STREQ(identifier.String(), test.identifier ? test.identifier : "unchanged");
	}
}

TEST(Pop3Reply, SaslChallenges)
{
	// A plus sign counts when a space or the end of the line follows it; "+OK" and "+x" do not,
	// nor does a space ahead of the plus.
	for (const char* line : {"+ ", "\n+ ", "\n+", "\n+ eyJzdGF0dXMiOiI0MDEifQ=="})
		EXPECT_TRUE(pop3Reply::isContinuation(line)) << line;
	for (const char* line : {"\n+OK", "\n+OK Logged in.", "\n-ERR no", "", "\n+x", "\n + "})
		EXPECT_FALSE(pop3Reply::isContinuation(line)) << line;
}

}  // namespace
