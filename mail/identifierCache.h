// identifierCache: a mailbox's identifiers as of its last good check, kept
// in the user's cache folder (pelk/ in it) across runs, so that the first
// check after a start counts only what arrived while the program was not
// running.
//
// One file per mailbox key: the protocol ("POP3", "IMAP"), the host name as
// stored and the user name. The file's name is the hex SHA-256 of the three
// joined by NUL bytes, as a host or user name may hold "/" or "..". The
// file is the user's alone (0600) and is always replaced whole.
//
// It also keeps which of them came since the user last looked at the
// mailbox (the unseen-new ones, unseenMail).
//
// Its bytes: "PelkIDs2", then two lists, the identifiers and the
// unseen-new ones, each the number of identifiers, then each identifier's
// length and bytes (numbers as 32-bit little-endian). A file of the first
// form, "PelkIDs1" and one list, reads with no unseen-new identifiers. A
// file that is missing, shorter or longer than that, or otherwise damaged
// reads as empty lists.
#ifndef PELK_IDENTIFIER_CACHE_H
#define PELK_IDENTIFIER_CACHE_H

#include "identifierList.h"

#include <Path.h>
#include <String.h>
#include <SupportDefs.h>

#include <string>

class identifierCache {
public:
	// The key's file name (64 hexadecimal digits).
	static BString nameFor(int32 protocol, const BString& host, const BString& user);

	// The identifiers kept under that name, and the unseen-new ones when
	// unseen is not NULL (both emptied first).
	static void read(const BString& name, identifierList* list, identifierList* unseen = NULL);
	// Replaces the file with bytes made by format().
	static status_t write(const BString& name, const std::string& bytes);
	static void remove(const BString& name);

	// The file's bytes for the lists, and back; parse() is false (and
	// leaves both lists empty) for bytes that are not a whole file.
	static std::string format(const identifierList& list, const identifierList& unseen);
	static bool parse(const char* bytes, size_t length, identifierList* list,
		identifierList* unseen);

private:
	static BPath pathOf(const BString& name, bool createFolder);
};

#endif
