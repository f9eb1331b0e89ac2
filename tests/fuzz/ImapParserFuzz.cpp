// Feeds any bytes to the IMAP response parser. Besides crashes and leaks
// (the fuzzer's own checks), it traps when the responses differ between
// the bytes handed over at once and in pieces (the first byte sets the
// piece size): the framing must not depend on how the bytes arrive.
#include "FuzzPieces.h"

#include <imapParser.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Outcome {
	std::vector<std::string> responses;
	bool tooLarge = false;

	bool operator==(const Outcome&) const = default;
};

std::string
Describe(const imapResponse& response)
{
	std::string text = std::to_string(response.kind) + "|" + response.tag + "|"
		+ std::to_string(response.hasNumber) + std::to_string(response.number) + "|" + response.name
		+ "|" + response.code + "|" + response.codeText + "|" + response.text;
	for (const std::string& capability : response.capabilities)
		text += "|c" + capability;
	for (uint32 number : response.numbers)
		text += "|n" + std::to_string(number);
	if (response.hasUid)
		text += "|u" + std::to_string(response.uid);
	if (response.hasBody)
		text += "|b" + response.body;
	if (response.hasFlags)
		text += response.seen ? "|seen" : "|unseen";
	return text + "|" + std::to_string(response.tooManyNumbers) + "|"
		+ std::to_string(response.size);
}

Outcome
Feed(const uint8_t* data, size_t size, size_t piece)
{
	imapParser parser;
	imapResponse response;
	Outcome outcome;
	fuzz::forEachPiece(data, size, piece, [&](const uint8_t* bytes, size_t length) {
		parser.append((const char*)bytes, length);
		imapParser::Result result;
		while ((result = parser.next(&response)) == imapParser::kResponse)
			outcome.responses.push_back(Describe(response));
		if (result == imapParser::kTooLarge)
			outcome.tooLarge = true;
	});
	return outcome;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::trapUnlessPiecesAgree(data, size, Feed);
	return 0;
}
