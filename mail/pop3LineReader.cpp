/*
 * Received bytes collect at the end of one string while a start index moves past the lines already
 * taken. Taking a line and taking its line end both first finish dropping an over-long line, a
 * state that lasts across calls until its CR arrives. After a false result the caller appends more
 * bytes and asks again.
 */
#include "pop3LineReader.h"

pop3LineReader::pop3LineReader() : fStart(0), fDiscarding(false)
{
}

void
pop3LineReader::append(const char* bytes, int32 length)
{
	// Drop the lines already taken before the buffer grows much.
	if (fStart > 0 && fStart >= fBytes.size() / 2) {
		// At least half the buffer is freed here, so the erase never moves more bytes than it
		// drops.
		fBytes.erase(0, fStart);
		fStart = 0;
	}
	fBytes.append(bytes, length);
}

bool
pop3LineReader::nextLine(BString* line)
{
	if (!SkipCutRest())
		return false;
	size_t available = fBytes.size() - fStart;
	size_t window = available < (size_t)kMaxLine ? available : (size_t)kMaxLine;
	size_t end = fBytes.find('\r', fStart);
	// A CR at offset 510 still ends a line; a line of exactly 511 bytes takes the cut path below
	// and loses only its CR.
	if (end != std::string::npos && end - fStart < window) {
		Take(line, end - fStart, 1);
		return true;
	}
	if (available < (size_t)kMaxLine)
		return false;
	Take(line, kMaxLine, 0);
	fDiscarding = true;
	return true;
}

bool
pop3LineReader::lastLine(BString* line)
{
	if (fDiscarding)
		return false;
	size_t available = fBytes.size() - fStart;
	if (available == 0 || (available == 1 && fBytes[fStart] == '\n'))
		return false;
	Take(line, available, 0);
	return true;
}

bool
pop3LineReader::takeLineEnd()
{
	if (!SkipCutRest() || fStart == fBytes.size())
		return false;
	if (fBytes[fStart] == '\n')
		fStart++;
	return true;
}

void
pop3LineReader::reset()
{
	fBytes.clear();
	fStart = 0;
	fDiscarding = false;
}

void
pop3LineReader::Take(BString* line, size_t length, size_t skip)
{
	line->SetTo(fBytes.data() + fStart, (int32)length);
	fStart += length + skip;
}

bool
pop3LineReader::SkipCutRest()
{
	if (!fDiscarding)
		return true;
	size_t end = fBytes.find('\r', fStart);
	if (end == std::string::npos) {
		fStart = fBytes.size();
		return false;
	}
	fStart = end + 1;
	fDiscarding = false;
	return true;
}
