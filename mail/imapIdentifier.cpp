/*
 * Writes and reads identifiers of the form folder/validity.uid, such as "Work/7.12", which keep
 * the messages of several folders apart in one list. append() makes them, and the other functions
 * find the folder again by the last slash. Identifiers without a slash belong to no folder until
 * upgrade() puts them in the INBOX.
 */
#include "imapIdentifier.h"

#include "identifierList.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

const char kInboxPrefix[] = "INBOX/";

// Where the folder's name ends; none for an identifier from before folders.
const char*
LastSlash(const char* id, int32 length)
{
	std::string_view text(id, length);
	// Searched from the end because a folder's name may hold slashes itself, while validity and
	// UID are digits and a dot: "Lists/Rust/7.12" splits after "Lists/Rust".
	size_t slash = text.rfind('/');
	return slash == std::string_view::npos ? NULL : id + slash;
}

}  // namespace

void
imapIdentifier::append(const std::string& folder, uint32 validity, const std::vector<uint32>& uids,
	identifierList* list)
{
	std::string id = folder + "/" + std::to_string(validity) + ".";
	size_t prefix = id.size();
	for (uint32 uid : uids) {
		id.resize(prefix);
		id += std::to_string(uid);
		list->append(id.data(), (int32)id.size());
	}
}

std::string
imapIdentifier::folderOf(const char* id, int32 length)
{
	const char* slash = LastSlash(id, length);
	return slash == NULL ? std::string() : std::string(id, slash - id);
}

uint32
imapIdentifier::validityOf(const char* id, int32 length)
{
	const char* slash = LastSlash(id, length);
	const char* start = slash == NULL ? id : slash + 1;
	uint32 validity = 0;
	// Parsing stops at the dot, so "Work/7.12" gives 7; without a leading number the validity
	// stays 0.
	std::from_chars(start, id + length, validity);
	return validity;
}

void
imapIdentifier::appendFolder(const identifierList& list, const std::string& folder,
	identifierList* into)
{
	for (int32 i = 0; i < list.count(); i++) {
		int32 length;
		const char* id = list.itemAt(i, &length);
		const char* slash = LastSlash(id, length);
		// Comparing the length as well keeps "Work" from taking in "Work/Old/7.3", whose folder is
		// "Work/Old".
		if (slash != NULL && (size_t)(slash - id) == folder.size()
			&& std::memcmp(id, folder.data(), folder.size()) == 0)
			into->append(id, length);
	}
}

void
imapIdentifier::upgrade(identifierList* list)
{
	if (list->isEmpty())
		return;
	int32 length;
	const char* first = list->itemAt(0, &length);
	// The first identifier stands for the whole list, so a list already upgraded is left alone and
	// calling this again changes nothing.
	if (LastSlash(first, length) != NULL)
		return;
	identifierList upgraded;
	for (int32 i = 0; i < list->count(); i++) {
		const char* id = list->itemAt(i, &length);
		std::string inInbox = kInboxPrefix + std::string(id, length);
		upgraded.append(inInbox.data(), (int32)inInbox.size());
	}
	list->swap(upgraded);
}
