// pop3LineReader: splits the bytes received on a POP3 connection into the
// lines that the check reads. A line is the bytes up to, not including, a
// CR; the CR is taken, the LF after it is not, so every reply line after the
// greeting begins with that LF. A line holds at most 511 bytes: a longer
// one keeps its first 511 and the rest of it, up to and including its CR, is
// dropped, so the lines after it stay in step.
//
// It works on bytes only; the caller receives them (in blocks of any size)
// and hands them over with append().
#ifndef PELK_POP3_LINE_READER_H
#define PELK_POP3_LINE_READER_H

#include <String.h>
#include <SupportDefs.h>

#include <string>

class pop3LineReader {
public:
	static const int32 kMaxLine = 511;

	pop3LineReader();

	void append(const char* bytes, int32 length);
	// Moves the next whole line into line; false while more bytes are needed.
	bool nextLine(BString* line);
	// After the connection ended: moves what is left, if anything came
	// beyond the LF of the last line end, into line as the last line.
	bool lastLine(BString* line);
	// After a line: takes the rest of it, up to and including the LF of its
	// line end (a CR without one ends it as well), and nothing beyond; false
	// while more bytes are needed.
	bool takeLineEnd();
	void reset();

private:
	// The rest of an over-long line, up to and including its CR, is dropped;
	// false while its CR has not come.
	bool SkipCutRest();
	void Take(BString* line, size_t length, size_t skip);

	std::string fBytes;
	size_t fStart;     // first byte not yet taken
	bool fDiscarding;  // dropping the rest of an over-long line
};

#endif
