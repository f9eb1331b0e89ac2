// serverText: what the check shows and traces of a text a server sent. The
// server decides how long its texts are and which bytes they hold, so a
// text shown (the status line, a row's last result) keeps at most 200
// bytes, cut where a UTF-8 character begins and marked with "…", and a
// trace line writes every byte that is not part of a printable UTF-8
// character (control bytes, malformed sequences) as \xNN: a server must
// not write escape sequences into the terminal Pelk was started from.
#ifndef PELK_SERVER_TEXT_H
#define PELK_SERVER_TEXT_H

#include <String.h>
#include <SupportDefs.h>

class serverText {
public:
	static constexpr int32 kMaxShown = 200;

	// The first kMaxShown bytes at most, without a character's first bytes
	// at the cut, and "…" after them when the text was cut.
	static BString shown(const char* bytes, int32 length);
	// A status as shown: the cause of an error ("**ERROR cause**") cut as
	// shown() cuts, the marks kept; any other status cut whole.
	static BString status(const char* text);
	// The bytes as a trace line writes them.
	static BString traced(const char* bytes, int32 length);
};

#endif
