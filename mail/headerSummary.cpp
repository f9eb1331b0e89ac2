#include "headerSummary.h"

#include <LayerHeaderText.h>

#include <strings.h>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
const char kEllipsis[] = "\xE2\x80\xA6";     // U+2026

// The length of the UTF-8 sequence at text[at], or 0 when none starts
// there (a stray byte, an overlong form, a surrogate, past U+10FFFF).
size_t
SequenceLength(const std::string& text, size_t at)
{
	unsigned char first = text[at];
	if (first < 0x80)
		return 1;
	size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
	if (length == 0 || first > 0xF4 || at + length > text.size())
		return 0;
	for (size_t i = 1; i < length; i++)
		if (((unsigned char)text[at + i] & 0xC0) != 0x80)
			return 0;
	unsigned char second = text[at + 1];
	if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second >= 0xA0)
		|| (first == 0xF0 && second < 0x90) || (first == 0xF4 && second >= 0x90))
		return 0;
	return length;
}

// Control characters: C0, DEL and C1.
bool
IsControl(const std::string& text, size_t at, size_t length)
{
	unsigned char first = text[at];
	if (length == 1)
		return first < 0x20 || first == 0x7F;
	return length == 2 && first == 0xC2 && (unsigned char)text[at + 1] < 0xA0;
}

// Valid UTF-8 with U+FFFD for each byte that is not, without control
// characters (a tab becomes a space), spaces at the ends trimmed.
std::string
Cleaned(const std::string& text)
{
	std::string result;
	for (size_t at = 0; at < text.size();) {
		size_t length = SequenceLength(text, at);
		if (length == 0) {
			result += kReplacement;
			at++;
			continue;
		}
		if (text[at] == '\t')
			result += ' ';
		else if (!IsControl(text, at, length))
			result.append(text, at, length);
		at += length;
	}
	size_t first = result.find_first_not_of(' ');
	if (first == std::string::npos)
		return std::string();
	return result.substr(first, result.find_last_not_of(' ') + 1 - first);
}

// At most limit characters, and "…" when some were cut.
std::string
Shortened(const std::string& text, size_t limit)
{
	size_t at = 0;
	for (size_t characters = 0; at < text.size(); characters++) {
		if (characters == limit)
			return text.substr(0, at) + kEllipsis;
		at += SequenceLength(text, at);
	}
	return text;
}

struct Fields {
	std::string from, subject, date;
	bool hasFrom = false, hasSubject = false, hasDate = false;
};

// Keeps the first From, Subject and Date; value is the field unfolded.
void
Take(Fields* fields, const std::string& name, const std::string& value)
{
	struct {
		const char* name;
		std::string* value;
		bool* seen;
	} wanted[] = {{"from", &fields->from, &fields->hasFrom},
		{"subject", &fields->subject, &fields->hasSubject},
		{"date", &fields->date, &fields->hasDate}};
	for (auto& field : wanted) {
		if (*field.seen || strcasecmp(name.c_str(), field.name) != 0)
			continue;
		*field.value = value;
		*field.seen = true;
	}
}

// Splits the header into fields: a line that starts with a space or a tab
// goes on with the field before it; the header ends at an empty line.
Fields
Split(const std::string& header)
{
	Fields fields;
	std::string name, value;
	bool inField = false;
	for (size_t start = 0; start < header.size();) {
		size_t end = header.find('\n', start);
		if (end == std::string::npos)
			end = header.size();
		std::string line = header.substr(start, end - start);
		start = end + 1;
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (line.empty())
			break;
		if (line[0] == ' ' || line[0] == '\t') {
			value += line;
			continue;
		}
		if (inField)
			Take(&fields, name, value);
		size_t colon = line.find(':');
		inField = colon != std::string::npos;
		if (inField) {
			name = line.substr(0, colon);
			value = line.substr(colon + 1);
		}
	}
	if (inField)
		Take(&fields, name, value);
	return fields;
}

// A value that decodes to nothing (a broken encoded word) is shown as it
// came rather than as if there were none.
std::string
Decoded(const std::string& value)
{
	std::string raw = Cleaned(value);
	std::string text = Cleaned(LayerHeaderText::decodeText(raw));
	return text.empty() ? raw : text;
}

std::string
Sender(const std::string& from)
{
	std::string name, address;
	LayerHeaderText::firstMailbox(Cleaned(from), &name, &address);
	name = Cleaned(name);
	if (name.empty())
		name = Cleaned(address);
	return name.empty() ? Decoded(from) : name;
}

}  // namespace

headerSummary
headerSummary::fromHeader(const char* bytes, size_t length)
{
	Fields fields = Split(std::string(bytes, length < kMaxHeader ? length : kMaxHeader));
	headerSummary summary;
	summary.sender = fields.hasFrom ? Sender(fields.from) : std::string();
	if (summary.sender.empty())
		summary.sender = "(unknown sender)";
	summary.subject = Decoded(fields.subject);
	summary.subject =
		summary.subject.empty() ? "(no subject)" : Shortened(summary.subject, kMaxSubject);
	summary.hasDate =
		fields.hasDate && LayerHeaderText::decodeDate(Cleaned(fields.date), &summary.date);
	return summary;
}

std::string
headerSummary::line() const
{
	return sender + " \xE2\x80\x94 " + subject + folderMark();
}

std::string
headerSummary::folderMark() const
{
	return folder.empty() || folder == "INBOX" ? std::string() : " (" + folder + ")";
}
