// An in-memory connection for a mail session (mailLink): answers each
// write with the next reply of the script, the greeting first, before any
// write; records what was sent (one entry a write, its last line end cut),
// the statuses posted and the limits of the waits. When the script is
// spent the server falls silent (a wait times out), or closes after
// closeAtEnd(). splitReceives() hands the bytes over in random pieces.
// A wait in IDLE ends at once (kWaitStopped).
#pragma once

#include <mailLink.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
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

	ssize_t receiveBytes(char* buffer, size_t size, bigtime_t limit) override
	{
		limits.insert(limit);
		if (fRead == fPending.size())
			return fCloses && fNext == fReplies.size() ? 0 : kTimedOut;
		size_t length = std::min(size, fPending.size() - fRead);
		if (fSplit)
			length = Piece(length);
		std::memcpy(buffer, fPending.data() + fRead, length);
		fRead += length;
		return (ssize_t)length;
	}

	bool startTls() override
	{
		sent.push_back("<TLS>");
		unreadAtTls.push_back(fPending.size() - fRead);
		// What the server sent after its OK, before TLS, is gone with it.
		fPending.clear();
		fRead = 0;
		Next();
		return true;
	}

	// A scripted server only ever fails by falling silent.
	const char* failure() override { return "TIMED OUT"; }
	void sendStatus(const char* text) override { statuses.push_back(text); }
	WaitEnd idleWaitEnd() override { return kWaitStopped; }

	void closeAtEnd() { fCloses = true; }

	void splitReceives(unsigned seed)
	{
		fSplit = true;
		fRandom.seed(seed);
	}

	std::vector<std::string> sent;
	std::vector<std::string> statuses;
	std::set<bigtime_t> limits;
	// Bytes of the server's left unread when TLS started, once a start.
	std::vector<size_t> unreadAtTls;

private:
	// Half the pieces of a few bytes (a line end cut between CR and LF),
	// the others of any length up to all there is: pieces everywhere, and
	// few of them in a listing of megabytes.
	size_t Piece(size_t available)
	{
		size_t most = fRandom() % 2 ? std::min<size_t>(available, 7) : available;
		return std::uniform_int_distribution<size_t>(1, most)(fRandom);
	}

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
	bool fCloses = false;
	bool fSplit = false;
	std::mt19937 fRandom;
};

}  // namespace pelk::test
