/*
 * Checks the scripted server by playing short scripts to a LineClient: replies in order, long
 * lines sent in pieces, a stall and an immediate close. Each connection gets the script from its
 * beginning, while the connection count and the received lines add up over the server's life. The
 * watchdog in the fixture bounds tests in which either side could wait forever.
 */
#include <LineClient.h>
#include <ScriptedServer.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace pelk::test;
using namespace std::chrono_literals;
using S = ScriptedServer;

class ScriptedServerTest : public testing::Test {
protected:
	Watchdog fWatchdog{30s};
};

TEST_F(ScriptedServerTest, PlaysTheScriptToEachClientAndRecordsItsLines)
{
	S server(
		{S::reply("+OK hello"), S::receive(), S::send("+OK one\r\n+OK two\r\n"), S::receive()});
	for (int round = 0; round < 2; round++) {
		LineClient client(server.address(), 110);
		EXPECT_EQ(client.readLine(), "+OK hello");
		// One send step carries two lines: command() returns the first, and the second stays to be
		// read by the next readLine().
		EXPECT_EQ(client.command("USER a"), "+OK one");
		EXPECT_EQ(client.readLine(), "+OK two");
		client.send("QUIT");
		EXPECT_THROW(client.readLine(), std::runtime_error);  // the script has ended: closed
	}
	EXPECT_EQ(server.connections(), 2);
	EXPECT_EQ(server.received(), (std::vector<std::string>{"USER a", "QUIT", "USER a", "QUIT"}));
}

TEST_F(ScriptedServerTest, SplitSendsStillFormTheSameLines)
{
	std::string longLine(600, 'x');
	S server({S::reply("+OK " + longLine), S::reply("+OK 2 320")});
	server.splitSends(7);
	LineClient client(server.address(), 110);
	EXPECT_EQ(client.readLine(), "+OK " + longLine);
	EXPECT_EQ(client.readLine(), "+OK 2 320");
}

TEST_F(ScriptedServerTest, StallSaysNothingUntilTheServerGoes)
{
	auto server = std::make_unique<S>(std::vector<S::Step>{S::reply("+OK"), S::stall()});
	// The client gives up after 200 ms, so the second read throws because of the silence and not
	// because the connection was closed.
	LineClient client(server->address(), 110, 200ms);
	EXPECT_EQ(client.readLine(), "+OK");
	EXPECT_THROW(client.readLine(), std::runtime_error);
	// Destroys the server while its client is still connected and stalled; this has to return, or
	// the watchdog steps in.
	server.reset();
}

TEST_F(ScriptedServerTest, ServersSideBySideGetTheirOwnAddresses)
{
	S first({S::close()});
	S second({S::close()});
	EXPECT_NE(first.address(), second.address());
	EXPECT_EQ(first.port(), 110);
}
