// folderList: the IMAP folders a mailbox watches, as the editor's "Folders"
// field and the settings file hold them: names separated by commas. Spaces
// around a name are not part of it, a name given twice is watched once,
// and "INBOX" is one folder in any case (IMAP says so). No names means the
// INBOX alone.
#ifndef PELK_FOLDER_LIST_H
#define PELK_FOLDER_LIST_H

#include <String.h>

#include <string>
#include <vector>

class folderList {
public:
	// The names in text; none for a text of commas and spaces only.
	static std::vector<std::string> split(const char* text);
	// The names as the field shows them, ", " between them.
	static BString joined(const std::vector<std::string>& names);
	// The folders checked: names, or the INBOX when there are none.
	static std::vector<std::string> watched(const std::vector<std::string>& names);
	// Whether name is the INBOX.
	static bool isInbox(const std::string& name);
};

#endif
