#include "pop3Wire.h"

#include "pop3Reply.h"

pop3Wire::pop3Wire(mailLink* link, bigtime_t replyLimit) : fLink(link), fReplyLimit(replyLimit)
{
}

void
pop3Wire::start(const BString& password)
{
	fPassword = password;
	fReader.reset();
}

void
pop3Wire::writeLine(const BString& line)
{
	// One write for the line and its CR LF: the same bytes, one segment. A
	// failed write shows at the read of its reply.
	BString data(line);
	data << "\r\n";
	fLink->sendBytes(data.String(), data.Length());
}

bool
pop3Wire::readLine(BString* line)
{
	return ReadLine(line, true);
}

bool
pop3Wire::readReply(const char* command, BString* line)
{
	if (command != NULL)
		writeLine(command);
	line->SetTo("");
	if (!readLine(line))
		return false;
	if (pop3Reply::isPositive(*line))
		return true;
	refused(*line);
	return false;
}

bool
pop3Wire::readListing(const std::function<void(const BString& line)>& take)
{
	BString line;
	int32 lines = 0;
	size_t bytes = 0;
	for (;;) {
		line.SetTo("");
		if (!ReadLine(&line, false))
			return false;
		if (pop3Reply::isListingEnd(line))
			return true;
		if (!CountListingLine(line, &lines, &bytes)) {
			fail("LISTING TOO LARGE");
			return false;
		}
		take(line);
	}
}

void
pop3Wire::dropReplies(int32 count, bool endsWithListing)
{
	BString line, cause;
	for (int32 i = 0; i < count; i++) {
		line.SetTo("");
		if (!ReceiveLine(&line, true, &cause))
			return;
		if (i < count - 1 || !endsWithListing || !pop3Reply::isPositive(line))
			continue;
		int32 lines = 0;
		size_t bytes = 0;
		do {
			line.SetTo("");
			if (!ReceiveLine(&line, false, &cause) || pop3Reply::isListingEnd(line))
				return;
		} while (CountListingLine(line, &lines, &bytes));
	}
}

// TLS begins after the whole line (RFC 2595 section 4), and the handshake
// must neither meet its LF nor lose a byte read beyond it. The rest of an
// over-long line is bounded as ReceiveLine bounds a line.
bool
pop3Wire::readLineEnd()
{
	for (size_t taken = 0; !fReader.takeLineEnd(); taken++) {
		if (taken > kMaxListingBytes) {
			fail("LISTING TOO LARGE");
			return false;
		}
		char byte;
		ssize_t received = fLink->receiveBytes(&byte, 1, fReplyLimit);
		if (received <= 0) {
			fail(received == 0 ? "CONNECTION CLOSED BY SERVER" : fLink->failure());
			return false;
		}
		fReader.append(&byte, 1);
	}
	// What came in the clear after the line is dropped; the next line
	// starts after the line end, as every reply line does.
	fReader.reset();
	fReader.append("\n", 1);
	return true;
}

// A server may repeat the password in a reply; it is never shown.
void
pop3Wire::refused(const BString& reply)
{
	BString shown(pop3Reply::text(reply));
	if (!fPassword.IsEmpty())
		shown.ReplaceAll(fPassword.String(), "***");
	fail(shown.String());
}

void
pop3Wire::fail(const char* cause)
{
	BString status("**ERROR ");
	status << cause << "**";
	fLink->sendStatus(status.String());
}

// A line cut off by the end of the connection counts as a line only where
// acceptCut says so.
bool
pop3Wire::ReadLine(BString* line, bool acceptCut)
{
	BString cause;
	if (ReceiveLine(line, acceptCut, &cause))
		return true;
	fail(cause.String());
	return false;
}

// As ReadLine, but a failure only gives its cause and posts nothing. A
// line that has not ended after the listing bytes ends the check as a
// listing too large does: the rest of an over-long line is dropped, and a
// server could otherwise send it for ever.
bool
pop3Wire::ReceiveLine(BString* line, bool acceptCut, BString* cause)
{
	char buffer[16384];
	size_t waited = 0;  // bytes received while the line has not ended
	while (!fReader.nextLine(line)) {
		if (waited > kMaxListingBytes) {
			cause->SetTo("LISTING TOO LARGE");
			return false;
		}
		ssize_t received = fLink->receiveBytes(buffer, sizeof buffer, fReplyLimit);
		if (received > 0) {
			waited += received;
			fReader.append(buffer, (int32)received);
			continue;
		}
		if (received == 0 && acceptCut && fReader.lastLine(line))
			return true;
		cause->SetTo(received == 0 ? "CONNECTION CLOSED BY SERVER" : fLink->failure());
		return false;
	}
	return true;
}

// Counts line into a listing's lines and bytes (its CR LF too); false once
// they pass the bounds.
bool
pop3Wire::CountListingLine(const BString& line, int32* lines, size_t* bytes)
{
	*lines += 1;
	*bytes += line.Length() + 1;  // the leading LF is the line end before it
	return *lines <= kMaxListingLines && *bytes <= kMaxListingBytes;
}
