// headerSummary: who wrote a message and what about, from the bytes of its
// header (the fields From, Subject and Date, or the whole header): the
// sender's display name, or its address when it has none; the subject,
// cut at kMaxSubject characters with "…", or "(no subject)"; the date.
// Encoded words and charsets are decoded by LayerHeaderText; bytes that
// are not UTF-8 become U+FFFD and control characters are dropped, so the
// text is safe to show. Pure: bytes in, values out.
#ifndef PELK_HEADER_SUMMARY_H
#define PELK_HEADER_SUMMARY_H

#include <SupportDefs.h>

#include <string>

class headerSummary {
public:
	static constexpr size_t kMaxHeader = 64 * 1024;  // bytes read of a header
	static constexpr size_t kMaxSubject = 200;       // characters shown

	static headerSummary fromHeader(const char* bytes, size_t length);

	// "Laura Lane — Lunch on Friday?", and " (Work)" for a message of a
	// folder other than the INBOX.
	std::string line() const;
	// " (Work)" for a message of a folder other than the INBOX, else empty.
	std::string folderMark() const;

	std::string sender;
	std::string subject;
	bool hasDate = false;
	int64 date = 0;      // seconds since the epoch
	std::string folder;  // the IMAP folder it is in, when its check says
};

#endif
