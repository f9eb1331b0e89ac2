/*
 * Builds the text of IMAP commands without sending any of it. login() and withMailbox() start a
 * list of pieces with tag and verb, let AddArgument() extend the last piece or open a new one, and
 * close whichever piece is then last with CRLF. The order of the pieces is the order of sending.
 */
#include "imapCommand.h"

#include <cstring>

namespace {

bool
Quotable(const std::string& text)
{
	// The bytes are taken as unsigned: as a signed char, 0xC3 would be negative and pass the test
	// against 127.
	for (unsigned char c : text)
		if (c == '\0' || c == '\r' || c == '\n' || c > 127)
			return false;
	return true;
}

std::string
Quoted(const std::string& text)
{
	std::string quoted = "\"";
	for (char c : text) {
		if (c == '"' || c == '\\')
			quoted += '\\';
		quoted += c;
	}
	return quoted + "\"";
}

// Adds one argument to the pieces; a literal ends the current piece with
// its announcement and its bytes begin the next one.
void
AddArgument(std::vector<std::string>* pieces, const std::string& text, bool literalPlus)
{
	std::string& piece = pieces->back();
	piece += ' ';
	if (Quotable(text)) {
		piece += Quoted(text);
		return;
	}
	piece += '{';
	// The length counts bytes, not characters. Without literalPlus, tag A1, user bob and the UTF-8
	// password "pä" give two pieces: A1 LOGIN "bob" {3} with CRLF, then the three bytes, to which
	// login() adds the final CRLF.
	piece += std::to_string(text.size());
	piece += literalPlus ? "+}\r\n" : "}\r\n";
	if (literalPlus)
		piece += text;
	else
		pieces->push_back(text);
}

// An atom: no atom-specials (RFC 3501: "(){ %*\"\\]" and controls).
bool
IsAtom(const std::string& text)
{
	if (text.empty())
		return false;
	// The range test comes first because strchr() would also find a NUL, as the end of its string.
	for (unsigned char c : text)
		if (c <= 0x20 || c >= 0x7f || std::strchr("(){%*\"\\]", c) != NULL)
			return false;
	return true;
}

}  // namespace

std::vector<std::string>
imapCommand::login(const std::string& tag, const std::string& user, const std::string& password,
	bool literalPlus)
{
	std::vector<std::string> pieces = {tag + " LOGIN"};
	AddArgument(&pieces, user, literalPlus);
	AddArgument(&pieces, password, literalPlus);
	pieces.back() += "\r\n";
	return pieces;
}

std::string
imapCommand::simple(const std::string& tag, const char* command)
{
	return tag + " " + command + "\r\n";
}

std::vector<std::string>
imapCommand::withMailbox(const std::string& tag, const char* verb, const std::string& mailbox,
	const char* rest, bool literalPlus)
{
	std::vector<std::string> pieces = {tag + " " + verb};
	if (IsAtom(mailbox))
		pieces.back() += " " + mailbox;
	else
		AddArgument(&pieces, mailbox, literalPlus);
	if (*rest != '\0')
		pieces.back() += std::string(" ") + rest;
	pieces.back() += "\r\n";
	return pieces;
}

std::string
imapCommand::notifySet(const std::vector<std::string>& mailboxes)
{
	std::string list;
	for (const std::string& mailbox : mailboxes)
		list += (list.empty() ? "" : " ") + (IsAtom(mailbox) ? mailbox : Quoted(mailbox));
	return "NOTIFY SET (selected (MessageNew MessageExpunge)) (mailboxes (" + list
		+ ") (MessageNew MessageExpunge FlagChange))";
}
