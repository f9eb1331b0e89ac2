// An in-memory connection for a mail session's tests: the script's
// replies come one per command sent (the greeting first, before any), the
// lines sent and the statuses posted are kept.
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
		if (fPending.empty())
			return kTimedOut;
		size_t length = std::min(size, fPending.size());
		std::memcpy(buffer, fPending.data(), length);
		fPending.erase(0, length);
		return (ssize_t)length;
	}

	bool startTls() override
	{
		sent.push_back("<TLS>");
		// What the server sent after its OK, before TLS, is gone with it.
		fPending.clear();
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
		if (fNext < fReplies.size())
			fPending += fReplies[fNext++];
	}

	std::vector<std::string> fReplies;
	size_t fNext = 0;
	std::string fPending;
};

}  // namespace pelk::test
