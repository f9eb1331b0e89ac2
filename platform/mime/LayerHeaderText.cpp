/*
 * Passes mail header values to GMime and copies the results into the caller's strings and
 * integers, releasing GMime's objects before returning. Text and address decoding get their parser
 * options through Options(), which initialises the library on first use.
 */
#include "LayerHeaderText.h"

#include <gmime/gmime.h>

#include <mutex>

namespace {

// GMime's tables are set up once and kept for the life of the process.
GMimeParserOptions*
Options()
{
	static std::once_flag once;
	std::call_once(once, [] { g_mime_init(); });
	return g_mime_parser_options_get_default();
}

std::string
Taken(char* text)
{
	// Takes ownership of the text: it is copied, then freed, and NULL becomes an empty string.
	std::string result = text != NULL ? text : "";
	g_free(text);
	return result;
}

}  // namespace

std::string
LayerHeaderText::decodeText(const std::string& value)
{
	return Taken(g_mime_utils_header_decode_text(Options(), value.c_str()));
}

void
LayerHeaderText::firstMailbox(const std::string& value, std::string* name, std::string* address)
{
	name->clear();
	address->clear();
	InternetAddressList* list = internet_address_list_parse(Options(), value.c_str());
	if (list == NULL)
		return;
	// Groups are skipped, and the search goes on past a mailbox with an empty address.
	for (int i = 0; i < internet_address_list_length(list) && address->empty(); i++) {
		InternetAddress* entry = internet_address_list_get_address(list, i);
		if (!INTERNET_ADDRESS_IS_MAILBOX(entry))
			continue;
		// Both strings belong to the entry, so they are copied before the list is released.
		const char* shown = internet_address_get_name(entry);
		*name = shown != NULL ? shown : "";
		const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(entry));
		*address = addr != NULL ? addr : "";
	}
	g_object_unref(list);
}

bool
LayerHeaderText::decodeDate(const std::string& value, int64* seconds)
{
	GDateTime* date = g_mime_utils_header_decode_date(value.c_str());
	if (date == NULL)
		return false;
	*seconds = g_date_time_to_unix(date);
	g_date_time_unref(date);
	return true;
}
