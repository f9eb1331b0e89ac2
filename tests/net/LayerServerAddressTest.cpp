// The server text taken apart: every form a user may type, and the texts
// that are refused.
#include <LayerServerAddress.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using P = LayerServerAddress;

// One row of the table. Host and port are compared only where problem is kNoProblem, so the empty
// host and port 0 of the refused rows are never looked at.
struct Case {
	const char* text;
	P::Problem problem;
	std::string host;
	uint16 port;
};

TEST(ServerAddress, EveryForm)
{
	// Unbracketed text with several colons is expected to be all host: "fe80::1:995" keeps its
	// ending and gets port 110, while "[2001:db8::1]:995" gives 995. Ports are decimal even with
	// leading zeros (00110 is 110) and run from 1 to 65535, so 0 and 65536 are refused.
	const std::vector<Case> cases = {
		{"pop.example.org", P::kNoProblem, "pop.example.org", 110},
		{"pop.example.org:995", P::kNoProblem, "pop.example.org", 995},
		{"127.0.0.1", P::kNoProblem, "127.0.0.1", 110},
		{"127.0.0.1:1", P::kNoProblem, "127.0.0.1", 1},
		{"host:65535", P::kNoProblem, "host", 65535},
		{"host:00110", P::kNoProblem, "host", 110},
		{"[2001:db8::1]:995", P::kNoProblem, "2001:db8::1", 995},
		{"[::1]", P::kNoProblem, "::1", 110},
		{"[pop.example.org]:2110", P::kNoProblem, "pop.example.org", 2110},
		{"::1", P::kNoProblem, "::1", 110},
		{"2001:db8::1", P::kNoProblem, "2001:db8::1", 110},
		{"fe80::1:995", P::kNoProblem, "fe80::1:995", 110},
		{"", P::kNoProblem, "", 110},
		{"host:", P::kBadPort, "", 0},
		{"host:0", P::kBadPort, "", 0},
		{"host:65536", P::kBadPort, "", 0},
		{"host:99999999999999999999", P::kBadPort, "", 0},
		{"host:-1", P::kBadPort, "", 0},
		{"host:+80", P::kBadPort, "", 0},
		{"host: 80", P::kBadPort, "", 0},
		{"host:80 ", P::kBadPort, "", 0},
		{"host:pop3", P::kBadPort, "", 0},
		{"[::1]:", P::kBadPort, "", 0},
		{"[::1]:0", P::kBadPort, "", 0},
		{"[::1]995", P::kBadPort, "", 0},
		{"[::1]:995x", P::kBadPort, "", 0},
		{"[::1", P::kUnclosedBracket, "", 0},
		{"[", P::kUnclosedBracket, "", 0},
		{"[2001:db8::1:995", P::kUnclosedBracket, "", 0},
	};
	for (const Case& test : cases) {
		// The quotes make the empty text and a trailing blank, as in "host:80 ", visible in a
		// failure message.
		SCOPED_TRACE(std::string("\"") + test.text + "\"");
		P address = P::parse(test.text, 110);
		EXPECT_EQ(address.problem, test.problem);
		EXPECT_EQ(address.isValid(), test.problem == P::kNoProblem);
		if (address.isValid()) {
			EXPECT_EQ(address.host.String(), test.host);
			EXPECT_EQ(address.port, test.port);
		}
	}
}

TEST(ServerAddress, TheDefaultPortIsTheCallers)
{
	EXPECT_EQ(P::parse("host", 995).port, 995);
	EXPECT_EQ(P::parse("[::1]", 143).port, 143);
	EXPECT_EQ(P::parse("::1", 993).port, 993);
	// A port in the text wins over the caller's: 110 is expected although 995 is passed.
	EXPECT_EQ(P::parse("host:110", 995).port, 110);
}

}  // namespace
