// Feeds any bytes to the POP3 line reader and every line it gives to the
// reply parser, as the check does. Besides crashes and leaks (the fuzzer's
// own checks), it traps when the lines differ between the bytes handed over
// at once and in pieces (the first byte sets the piece size), when a line is
// longer than the reader's bound, or when a reply reads as a negative count.
#include "FuzzPieces.h"

#include <pop3LineReader.h>
#include <pop3Reply.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string
Describe(const BString& line)
{
	if (line.Length() > pop3LineReader::kMaxLine || pop3Reply::messageCount(line) < 0)
		__builtin_trap();
	BString text = pop3Reply::text(line);
	BString identifier;
	bool listed = pop3Reply::identifier(line, &identifier);
	return std::string(line.String(), line.Length()) + "|"
		+ std::to_string(pop3Reply::isPositive(line))
		+ std::to_string(pop3Reply::isListingEnd(line)) + "|"
		+ std::to_string(pop3Reply::messageCount(line)) + "|"
		+ std::string(text.String(), text.Length()) + "|" + std::to_string(listed)
		+ std::string(identifier.String(), identifier.Length());
}

std::vector<std::string>
Feed(const uint8_t* data, size_t size, size_t piece)
{
	pop3LineReader reader;
	std::vector<std::string> lines;
	BString line;
	fuzz::forEachPiece(data, size, piece, [&](const uint8_t* bytes, size_t length) {
		reader.append((const char*)bytes, (int32)length);
		while (reader.nextLine(&line))
			lines.push_back(Describe(line));
	});
	if (reader.lastLine(&line))
		lines.push_back("last " + Describe(line));
	return lines;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::trapUnlessPiecesAgree(data, size, Feed);
	return 0;
}
