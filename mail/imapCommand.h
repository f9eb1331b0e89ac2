// imapCommand: the command lines of the IMAP check. An argument goes as a
// quoted string when it can ("\"" and "\\" escaped), else as a literal:
// the user name or password may hold bytes a quoted string cannot carry
// (CR, LF, NUL, bytes above 127). A command with a synchronising literal
// "{n}" is sent in pieces: after each piece but the last the server must
// answer with a continuation request ("+") before the next is sent. With
// LITERAL+ the literal is "{n+}" and the command is one piece.
#ifndef PELK_IMAP_COMMAND_H
#define PELK_IMAP_COMMAND_H

#include <string>
#include <vector>

class imapCommand {
public:
	// "TAG LOGIN user password", in pieces, each ending in CRLF.
	static std::vector<std::string> login(const std::string& tag, const std::string& user,
		const std::string& password, bool literalPlus);
	// "TAG VERB MAILBOX[ REST]", in pieces, each ending in CRLF: the
	// mailbox (its name as the server has it) as an atom where it is one
	// ("INBOX", "Lists/Rust"), else as an argument of login().
	static std::vector<std::string> withMailbox(const std::string& tag, const char* verb,
		const std::string& mailbox, const char* rest, bool literalPlus);
	// NOTIFY SET (RFC 5465) for the mailboxes (their names as the server
	// has them, atoms or quoted strings): new and expunged messages of the
	// selected one, and any change of each of them.
	// The command without its tag.
	static std::string notifySet(const std::vector<std::string>& mailboxes);
	// "TAG COMMAND" with CRLF, for commands without arguments of the user's.
	static std::string simple(const std::string& tag, const char* command);
};

#endif
