// Scripts of POP3 exchanges for a ScriptedServer.
//
//   using P = pelk::test::Pop3Script;
//   S server(P::exchange("+OK 2 20", {"a", "b"}));  // a whole check
//   S refusing(P::replies({"+OK ready\r\n", "+OK\r\n", "-ERR [AUTH] no\r\n"}));
#pragma once

#include "ScriptedServer.h"

#include <string>
#include <vector>

namespace pelk::test {

class Pop3Script {
public:
	using Script = std::vector<ScriptedServer::Step>;

	// The first reply as the greeting, then one reply to each command. The
	// last receive() records any command too many and waits for the client
	// to close.
	static Script replies(const std::vector<std::string>& replies)
	{
		Script script;
		for (size_t i = 0; i < replies.size(); i++) {
			if (i > 0)
				script.push_back(ScriptedServer::receive());
			script.push_back(ScriptedServer::send(replies[i]));
		}
		script.push_back(ScriptedServer::receive());
		return script;
	}

	// A UIDL reply: the status line, "N id" per identifier, the closing dot.
	static std::string uidl(const std::vector<std::string>& ids)
	{
		std::string reply = "+OK\r\n";
		for (size_t i = 0; i < ids.size(); i++)
			reply += std::to_string(i + 1) + " " + ids[i] + "\r\n";
		return reply + ".\r\n";
	}

	// A whole check: greeting, USER and PASS accepted, the STAT line (no
	// line end) and the UIDL listing of IDS.
	static Script exchange(const std::string& stat, const std::vector<std::string>& ids)
	{
		return replies(
			{"+OK POP3 ready\r\n", "+OK\r\n", "+OK Logged in.\r\n", stat + "\r\n", uidl(ids)});
	}
};

}  // namespace pelk::test
