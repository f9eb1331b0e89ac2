// utf8Character: one character of UTF-8 text, read from bytes or written to
// them, as RFC 3629 has it: no overlong forms, no surrogates, nothing above
// U+10FFFF. Servers' texts are shown and folder names converted through it.
#ifndef PELK_UTF8_CHARACTER_H
#define PELK_UTF8_CHARACTER_H

#include <SupportDefs.h>

#include <string>

class utf8Character {
public:
	// The length of the well-formed character at bytes, or 0 when none
	// begins there; *codePoint gets the character.
	static int32 read(const unsigned char* bytes, int32 available, uint32* codePoint);
	// A byte that goes on a character begun before it.
	static bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }
	// Appends the code point's bytes (one that read() accepts) to text.
	static void append(uint32 codePoint, std::string* text);
};

#endif
