// imapIdentifier: the identifiers of an IMAP mailbox's messages,
// "FOLDER/UIDVALIDITY.UID" (the folder's UTF-8 name): a message is the same
// one while its folder keeps its UIDVALIDITY, and a message moved to
// another watched folder is a new one there. Identifiers from before
// folders ("UIDVALIDITY.UID", all of them the INBOX's) are upgraded to that
// form, so that a cache written then still counts no message new again.
#ifndef PELK_IMAP_IDENTIFIER_H
#define PELK_IMAP_IDENTIFIER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class identifierList;

class imapIdentifier {
public:
	static void append(const std::string& folder, uint32 validity, const std::vector<uint32>& uids,
		identifierList* list);
	// The folder of an identifier: what comes before its last "/".
	static std::string folderOf(const char* id, int32 length);
	// The UIDVALIDITY of an identifier; 0 (never a UIDVALIDITY) for none.
	static uint32 validityOf(const char* id, int32 length);
	// Appends the identifiers of folder in list to into.
	static void appendFolder(const identifierList& list, const std::string& folder,
		identifierList* into);
	// Identifiers from before folders are given the INBOX's; a list whose
	// first identifier has a folder is taken as it is.
	static void upgrade(identifierList* list);
};

#endif
