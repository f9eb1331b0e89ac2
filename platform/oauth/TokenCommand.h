// BTokenCommand: a command of the user's that prints an access token (a
// token helper). It runs through the shell with no input, in a process
// group of its own, for at most kTimeout; its first output line is the
// token. Its standard error goes to the program's.
#ifndef _TOKEN_COMMAND_H
#define _TOKEN_COMMAND_H

#include <String.h>
#include <SupportDefs.h>

class BTokenCommand {
public:
	explicit BTokenCommand(const char* commandLine);

	// B_OK with TOKEN. B_TIMED_OUT when the command did not end in time
	// (it is killed), B_ERROR when it failed or printed no token: then
	// ErrorText() says how ("exit status 1"), never holding the output.
	status_t Run(BString* token, bigtime_t timeout = kTimeout);
	const char* ErrorText() const { return fError.String(); }

	static constexpr bigtime_t kTimeout = 30000000;  // 30 seconds
	// A token is a line; more output than this is no token.
	static constexpr size_t kMaxOutput = 65536;

private:
	BString fCommandLine;
	BString fError;
};

#endif  // _TOKEN_COMMAND_H
