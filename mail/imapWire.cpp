/*
 * Sends a session's commands and hands back the server's responses one at a time, within bounds
 * counted from the last send(). next() takes what the parser already holds before it reads more
 * from the link, and keeps the cause when it gets none; receive() and fail() turn that cause into
 * a single posted status.
 */
#include "imapWire.h"

#include <utility>

namespace {

std::string
Masked(std::string text, const std::string& secret)
{
	if (secret.empty())
		return text;
	// The search goes on after the three asterisks put in, so a secret of "*" is not found in its
	// own mask for ever.
	for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
		text.replace(at, secret.size(), "***");
	return text;
}

}  // namespace

imapWire::imapWire(mailLink* link, bigtime_t replyLimit, Bound withinBounds)
	: fLink(link),
	  fReplyLimit(replyLimit),
	  fWithinBounds(std::move(withinBounds)),
	  fNextTag(1),
	  fFailed(false),
	  fResponses(0),
	  fResponseBytes(0)
{
}

bool
imapWire::send(const std::string& bytes)
{
	fResponses = 0;
	fResponseBytes = 0;
	return fLink->sendBytes(bytes.data(), bytes.size());
}

std::string
imapWire::nextTag()
{
	std::string tag = "a";
	return tag.append(std::to_string(fNextTag++));
}

imapWire::Got
imapWire::next(imapResponse* response, bigtime_t limit)
{
	char buffer[16384];
	for (;;) {
		switch (fParser.next(response)) {
			case imapParser::kResponse:
				fResponses++;
				fResponseBytes += response->size;
				if (fResponses > kMaxResponses || fResponseBytes > kMaxBytes
					|| !fWithinBounds(*response))
					return TooLarge();
				return kGot;
			case imapParser::kTooLarge: return TooLarge();
			case imapParser::kNeedMore: break;
		}
		ssize_t received = fLink->receiveBytes(buffer, sizeof buffer, limit);
		if (received > 0) {
			fParser.append(buffer, received);
			continue;
		}
		// The parser keeps a half-received response, so a later call goes on from there.
		if (received == mailLink::kTimedOut) {
			fCause = "TIMED OUT";
			return kSilent;
		}
		if (received == 0)
			fCause = fBye.empty() ? "CONNECTION CLOSED BY SERVER" : fBye;
		else
			fCause = fLink->failure();
		return kLost;
	}
}

bool
imapWire::receive(imapResponse* response, bool report)
{
	if (next(response, fReplyLimit) == kGot)
		return true;
	if (report)
		fail(fCause);
	return false;
}

bool
imapWire::fail(const std::string& cause)
{
	if (fFailed)
		return false;
	fFailed = true;
	std::string status = "**ERROR " + Masked(cause, fSecret) + "**";
	fLink->sendStatus(status.c_str());
	return false;
}

// Past the bounds the session is over, whatever step waited.
imapWire::Got
imapWire::TooLarge()
{
	fCause = "LISTING TOO LARGE";
	// Posted here already, so receive() passing the same cause to fail() posts nothing more.
	fail(fCause);
	return kLost;
}
