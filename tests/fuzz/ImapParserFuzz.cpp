// Feeds any bytes to the IMAP response parser. Besides crashes and leaks
// (the fuzzer's own checks), it traps when the responses differ between
// the bytes handed over at once and in pieces (the first byte sets the
// piece size): the framing must not depend on how the bytes arrive.
#include <imapParser.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Outcome {
	std::vector<std::string> responses;
	bool tooLarge = false;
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
	return text + "|" + std::to_string(response.tooManyNumbers) + "|"
		+ std::to_string(response.size);
}

Outcome
Feed(const uint8_t* data, size_t size, size_t piece)
{
	imapParser parser;
	imapResponse response;
	Outcome outcome;
	for (size_t offset = 0; offset < size; offset += piece) {
		size_t length = size - offset < piece ? size - offset : piece;
		parser.append((const char*)data + offset, length);
		imapParser::Result result;
		while ((result = parser.next(&response)) == imapParser::kResponse)
			outcome.responses.push_back(Describe(response));
		if (result == imapParser::kTooLarge)
			outcome.tooLarge = true;
	}
	return outcome;
}

}  // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	size_t piece = 1 + data[0] % 16;
	Outcome whole = Feed(data + 1, size - 1, size);
	Outcome pieces = Feed(data + 1, size - 1, piece);
	if (whole.responses != pieces.responses || whole.tooLarge != pieces.tooLarge)
		__builtin_trap();
	return 0;
}
