// An in-memory connection for an IMAP session (mailLink): answers each
// write with the next reply of the script, the greeting first, before any
// write; records what was sent (line ends cut) and the statuses posted.
// A wait in IDLE ends at once (kWaitStopped).
#pragma once

#include <mailLink.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace pelk::test {

class ScriptedLink : public mailLink {
public:
	explicit ScriptedLink(std::vector<std::string> replies) : fReplies(std::move(replies))
	{
		Next();
	}

	bool sendBytes(const char* bytes, size_t length) override
	{
		std::string line(bytes, length);
		while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
			line.pop_back();
		sent.push_back(line);
		Next();
		return true;
	}

	ssize_t receiveBytes(char* buffer, size_t size, bigtime_t) override
	{
		if (fRead == fPending.size())
			return kTimedOut;
		size_t length = std::min(size, fPending.size() - fRead);
		std::memcpy(buffer, fPending.data() + fRead, length);
		fRead += length;
		return (ssize_t)length;
	}

	bool startTls() override
	{
		sent.push_back("<TLS>");
		// What the server sent after its OK, before TLS, is gone with it.
		fPending.clear();
		fRead = 0;
		Next();
		return true;
	}

	const char* failure() override { return "failed"; }
	void sendStatus(const char* text) override { statuses.push_back(text); }
	WaitEnd idleWaitEnd() override { return kWaitStopped; }

	std::vector<std::string> sent;
	std::vector<std::string> statuses;

private:
	void Next()
	{
		if (fNext == fReplies.size())
			return;
		fPending.erase(0, fRead);
		fRead = 0;
		fPending += fReplies[fNext++];
	}

	std::vector<std::string> fReplies;
	size_t fNext = 0;
	std::string fPending;
	size_t fRead = 0;  // bytes of fPending already received
};

}  // namespace pelk::test
