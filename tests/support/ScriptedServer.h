// A TCP server that plays a fixed script to every client, for the faults a
// real POP3 or IMAP server never shows: stalls, early closes, long or split
// lines, wrong counts. For IMAP, tagged() answers with the tag of the
// client's latest command. It listens on a loopback address of its own (port 110 by
// default) from construction until destruction; connections are served one
// after another, each from the start of the script, and when the script
// ends the connection is closed.
//
//   using S = pelk::test::ScriptedServer;
//   S server({S::reply("+OK ready"), S::receive(), S::reply("+OK"),
//             S::receive(), S::send("-ERR bad\r\n"), S::close()});
//   ... check server.address() ...
//   EXPECT_EQ(server.received(), (std::vector<std::string>{"USER u", "PASS p"}));
//
// The bytes go through a Transport: plain TCP unless one is given (see
// TlsTransport.h for TLS).
#pragma once

#include "LoopbackAddress.h"
#include "TcpListener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelk::test {

class ScriptedServer {
public:
	struct Step {
		enum Kind { Send, Tagged, Receive, Stall, Close, Hold } kind;
		std::string data;
	};

	// Sends BYTES exactly as given (line ends included).
	static Step send(std::string bytes) { return {Step::Send, std::move(bytes)}; }
	// Sends LINE followed by CRLF.
	static Step reply(const std::string& line) { return {Step::Send, line + "\r\n"}; }
	// Sends the tag of the latest command received (a line that has a space,
	// not IMAP's "DONE" nor the rest of a command after a literal), a space,
	// TEXT and CRLF.
	static Step tagged(const std::string& text) { return {Step::Tagged, text}; }
	// Reads one line from the client and records it (see received()).
	static Step receive() { return {Step::Receive, {}}; }
	// Keeps the connection open and says nothing until the server goes.
	static Step stall() { return {Step::Stall, {}}; }
	// Closes the connection (what the end of the script does as well).
	static Step close() { return {Step::Close, {}}; }
	// Waits until release() before the steps after it (see holding()).
	static Step hold() { return {Step::Hold, {}}; }

	// How the bytes of one connection at a time are carried; the plain one
	// is TCP itself.
	class Transport {
	public:
		virtual ~Transport() = default;
		// A new connection on CLIENT; false when it cannot be used.
		virtual bool begin(int client)
		{
			fClient = client;
			return true;
		}
		virtual ssize_t read(char* buffer, size_t size) { return recv(fClient, buffer, size, 0); }
		virtual ssize_t write(const char* bytes, size_t size)
		{
			return ::send(fClient, bytes, size, MSG_NOSIGNAL);
		}
		// Bytes already received but not yet read (TLS keeps some).
		virtual bool buffered() { return false; }
		virtual void end() {}

	protected:
		int fClient = -1;
	};

	explicit ScriptedServer(std::vector<Step> script, int port = 110)
		: ScriptedServer(std::move(script), std::make_unique<Transport>(), port)
	{
	}

	ScriptedServer(std::vector<Step> script, std::unique_ptr<Transport> transport, int port = 110)
		: fScript(std::make_shared<const std::vector<Step>>(std::move(script))),
		  fTransport(std::move(transport)),
		  fAddress(port),
		  fListener(fAddress.str(), port)
	{
		if (pipe2(fWake, O_CLOEXEC) != 0)
			throw std::runtime_error("pipe failed");
		fThread = std::thread([this] { Serve(); });
	}

	~ScriptedServer()
	{
		release();
		char byte = 0;
		[[maybe_unused]] ssize_t n = write(fWake[1], &byte, 1);
		fThread.join();
		::close(fWake[0]);
		::close(fWake[1]);
	}

	ScriptedServer(const ScriptedServer&) = delete;
	ScriptedServer& operator=(const ScriptedServer&) = delete;

	// Sends every later Send step in pieces of 1 to 7 bytes, one write each,
	// so that the client meets lines split across reads (the same SEED
	// splits the same way).
	void splitSends(unsigned seed)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fSplit = true;
		fRandom.seed(seed);
	}

	// The script of the connections from now on.
	void setScript(std::vector<Step> script)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fScript = std::make_shared<const std::vector<Step>>(std::move(script));
	}

	const std::string& address() const { return fAddress.str(); }
	int port() const { return fListener.port(); }

	// The lines the Receive steps read, over all connections, without line ends.
	std::vector<std::string> received() const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fReceived;
	}

	int connections() const { return fConnections; }

	// Whether a connection waits at a hold() step now.
	bool holding() const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fHolding;
	}
	// Lets every hold() step, now and later, go on.
	void release()
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fReleased = true;
		fRelease.notify_all();
	}
	// The connections whose script has ended or whose client has gone.
	int finished() const { return fFinished; }

	// Each connection's bytes as they came, one string per read: what the
	// client sent in one write arrives (on loopback) in one read.
	std::vector<std::vector<std::string>> reads() const
	{
		std::lock_guard<std::mutex> lock(fMutex);
		return fReads;
	}

private:
	// Waits until FD is readable; false when the server is going away.
	bool WaitFor(int fd)
	{
		pollfd waits[2] = {{fd, POLLIN, 0}, {fWake[0], POLLIN, 0}};
		while (poll(waits, 2, -1) < 0)
			if (errno != EINTR)
				return false;
		return !(waits[1].revents & POLLIN);
	}

	void Serve()
	{
		while (WaitFor(fListener.fd())) {
			int client = fListener.accept();
			if (client < 0)
				continue;
			fConnections++;
			{
				std::lock_guard<std::mutex> lock(fMutex);
				fReads.emplace_back();
			}
			if (fTransport->begin(client))
				Play(client);
			fTransport->end();
			::close(client);
			fFinished++;
		}
	}

	void Play(int client)
	{
		// Shared, not copied: a script may hold a listing of many megabytes.
		std::shared_ptr<const std::vector<Step>> script;
		{
			std::lock_guard<std::mutex> lock(fMutex);
			script = fScript;
		}
		std::string input;
		fTag.clear();
		fInLiteral = false;
		for (const Step& step : *script) {
			switch (step.kind) {
				case Step::Send:
					if (!Send(step.data))
						return;
					break;
				case Step::Tagged:
					if (!Send(fTag + " " + step.data + "\r\n"))
						return;
					break;
				case Step::Receive:
					if (!Receive(client, input))
						return;
					break;
				case Step::Stall:
					while (WaitFor(client) && Drain()) {}
					return;
				case Step::Close: return;
				case Step::Hold: {
					std::unique_lock<std::mutex> lock(fMutex);
					fHolding = true;
					fRelease.wait(lock, [this] { return fReleased; });
					fHolding = false;
					break;
				}
			}
		}
	}

	bool Send(const std::string& data)
	{
		for (size_t sent = 0; sent < data.size();) {
			size_t piece = data.size() - sent;
			{
				std::lock_guard<std::mutex> lock(fMutex);
				if (fSplit)
					piece = std::min(piece, std::uniform_int_distribution<size_t>(1, 7)(fRandom));
			}
			ssize_t n = fTransport->write(data.data() + sent, piece);
			if (n < 0 && errno != EINTR)
				return false;
			sent += n > 0 ? n : 0;
		}
		return true;
	}

	bool Receive(int client, std::string& input)
	{
		size_t end;
		while ((end = input.find('\n')) == std::string::npos) {
			char chunk[4096];
			if (!fTransport->buffered() && !WaitFor(client))
				return false;
			ssize_t n = fTransport->read(chunk, sizeof chunk);
			if (n <= 0)
				return false;
			input.append(chunk, n);
			std::lock_guard<std::mutex> lock(fMutex);
			fReads.back().emplace_back(chunk, n);
		}
		std::string line = input.substr(0, end);
		input.erase(0, end + 1);
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		// A line after a literal's announcement goes on the same command.
		if (line.find(' ') != std::string::npos && !fInLiteral)
			fTag = line.substr(0, line.find(' '));
		fInLiteral = !line.empty() && line.back() == '}';
		std::lock_guard<std::mutex> lock(fMutex);
		fReceived.push_back(line);
		return true;
	}

	// Reads and drops what a stalled client sends; false once it has closed.
	bool Drain()
	{
		char chunk[4096];
		return fTransport->read(chunk, sizeof chunk) > 0;
	}

	std::shared_ptr<const std::vector<Step>> fScript;
	std::unique_ptr<Transport> fTransport;
	LoopbackAddress fAddress;
	TcpListener fListener;
	int fWake[2] = {-1, -1};
	std::thread fThread;
	mutable std::mutex fMutex;
	std::vector<std::string> fReceived;
	std::vector<std::vector<std::string>> fReads;
	std::string fTag;  // of the connection being served
	bool fInLiteral = false;
	bool fSplit = false;
	bool fHolding = false;
	bool fReleased = false;
	std::condition_variable fRelease;
	std::mt19937 fRandom;
	std::atomic<int> fConnections{0};
	std::atomic<int> fFinished{0};
};

}  // namespace pelk::test
