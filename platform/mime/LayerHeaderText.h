// LayerHeaderText: the values of mail header fields as text, decoded below
// the API. Each call takes one field's value, unfolded, as valid UTF-8 (the
// caller has replaced what is not) and returns UTF-8: RFC 2047 encoded
// words (B and Q, any charset iconv knows, adjacent words joined) are
// decoded; a word in a charset iconv does not know is left as it came.
// Safe to call from any thread.
#ifndef LAYER_HEADER_TEXT_H
#define LAYER_HEADER_TEXT_H

#include <SupportDefs.h>

#include <string>

class LayerHeaderText {
public:
	// An unstructured value, such as a Subject.
	static std::string decodeText(const std::string& value);
	// The first mailbox of an address list, such as a From: its display
	// name (decoded, empty when it has none) and its address.
	static void firstMailbox(const std::string& value, std::string* name, std::string* address);
	// A Date value as seconds since the epoch; false when it names no time.
	static bool decodeDate(const std::string& value, int64* seconds);
};

#endif
