/*
 * Cuts the field's text at its commas into names and puts such a list back into text. Both
 * directions are pure: nothing is kept between calls. The INBOX alone is compared without regard
 * to case; other names are compared byte by byte.
 */
#include "folderList.h"

#include <algorithm>
#include <strings.h>

namespace {

const char kInbox[] = "INBOX";

std::string
Trimmed(const std::string& text)
{
	size_t first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return std::string();
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::vector<std::string>
folderList::split(const char* text)
{
	std::vector<std::string> names;
	std::string rest(text);
	for (size_t start = 0; start <= rest.size();) {
		size_t comma = std::min(rest.find(',', start), rest.size());
		std::string name = Trimmed(rest.substr(start, comma - start));
		// The INBOX gets its one spelling before the search for duplicates: "inbox, INBOX" gives
		// one name, "Work, work" two.
		if (isInbox(name))
			name = kInbox;
		if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
			names.push_back(name);
		start = comma + 1;
	}
	return names;
}

BString
folderList::joined(const std::vector<std::string>& names)
{
	BString text;
	for (const std::string& name : names)
		text << (text.IsEmpty() ? "" : ", ") << name.c_str();
	return text;
}

std::vector<std::string>
folderList::watched(const std::vector<std::string>& names)
{
	return names.empty() ? std::vector<std::string>{kInbox} : names;
}

bool
folderList::isInbox(const std::string& name)
{
	return strcasecmp(name.c_str(), kInbox) == 0;
}
