// folderName: a folder's name as the user types it (UTF-8) and as an IMAP
// server has it. Without UTF8=ACCEPT enabled the server's form is modified
// UTF-7 (RFC 3501, 5.1.3): printable ASCII stands for itself, "&" is "&-",
// and every other run of characters is "&" + their UTF-16 in base64 (with
// "," for "/", no padding) + "-". With UTF8=ACCEPT the name is its UTF-8.
// A name that cannot be converted is refused (false), never half-converted:
// it would name another folder.
#ifndef PELK_FOLDER_NAME_H
#define PELK_FOLDER_NAME_H

#include <string>

class folderName {
public:
	// The name as sent to the server; false for bytes that are not UTF-8.
	static bool encoded(const std::string& name, bool utf8Accepted, std::string* wire);
	// The name a server sent, in UTF-8; false for a malformed one.
	static bool decoded(const std::string& wire, bool utf8Accepted, std::string* name);
};

#endif
