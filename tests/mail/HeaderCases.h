// The headers of the real-server preview tests, one table: messages as
// mail programs write them (encodings, charsets, folding, long, hostile),
// each with the line the record shows for it. Two batches, each of at most
// ten messages (what one check fetches).
#pragma once

#include <DovecotServer.h>

#include <pelkMailServer.h>

#include <string>
#include <vector>

namespace pelk::test {

struct HeaderCase {
	std::string from, subject;  // as written in the header; no subject when empty
	std::string line;           // as the record shows it
};

inline const std::vector<std::vector<HeaderCase>>&
HeaderBatches()
{
	static const std::vector<std::vector<HeaderCase>> batches = {
		{
			{"Laura Lane <laura@example.org>", "Lunch on Friday?", "Laura Lane — Lunch on Friday?"},
			{"Jürgen Groß <j@example.org>", "Grüße aus Köln", "Jürgen Groß — Grüße aus Köln"},
			{"=?UTF-8?B?Sm9zw6k=?= <jose@example.org>", "=?UTF-8?B?Q2Fmw6k=?=", "José — Café"},
			{"a@example.org", "=?ISO-8859-1?Q?Caf=E9_au_lait?=", "a@example.org — Café au lait"},
			{"a@example.org", "=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "a@example.org — テスト"},
			{"a@example.org", "=?UTF-8?Q?Hello?= =?UTF-8?Q?World?=", "a@example.org — HelloWorld"},
			// Broken base64 decodes to nothing: shown as it came.
			{"a@example.org", "=?UTF-8?B?w6k*!!!?=", "a@example.org — =?UTF-8?B?w6k*!!!?="},
			// GMime reads a charset iconv does not know as Latin-1.
			{"a@example.org", "=?X-NO-SUCH-CHARSET?Q?caf=E9?=", "a@example.org — café"},
		},
		{
			{"a@example.org", "one\r\n two\r\n three", "a@example.org — one two three"},
			{"a@example.org", std::string(10000, 'x'),
				"a@example.org — " + std::string(200, 'x') + "…"},
			{"a@example.org", "", "a@example.org — (no subject)"},
			{"karl@example.org", "address only", "karl@example.org — address only"},
			{"\"Kent, Karl\" <karl@example.org>", "comma", "Kent, Karl — comma"},
			{"a@example.org", "red\x1b[31m al\rert", "a@example.org — red[31m alert"},
			{"a@example.org", "<b>&", "a@example.org — <b>&"},
		},
	};
	return batches;
}

inline void
DeliverHeaders(DovecotServer& dovecot, const std::vector<HeaderCase>& batch)
{
	for (const HeaderCase& c : batch) {
		std::string header = "From: " + c.from + "\r\n";
		if (!c.subject.empty())
			header += "Subject: " + c.subject + "\r\n";
		dovecot.addMessage("test", header + "Date: Fri, 1 Jan 2027 10:42:00 +0000\r\n\r\nBody\r\n");
	}
}

// The lines the record shows, newest first.
inline std::vector<std::string>
PreviewLines(const pelkMailServer& record)
{
	std::vector<std::string> lines;
	for (const headerSummary& preview : record.previews)
		lines.push_back(preview.line());
	return lines;
}

inline std::vector<std::string>
NewestFirst(const std::vector<HeaderCase>& batch)
{
	std::vector<std::string> lines;
	for (auto c = batch.rbegin(); c != batch.rend(); c++)
		lines.push_back(c->line);
	return lines;
}

}  // namespace pelk::test
