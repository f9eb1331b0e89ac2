/*
 * Splits a server text by its brackets and colons alone, without judging whether the host is well
 * formed. parse() finds where the host ends, WithPort() judges what follows it, and Result() packs
 * the outcome, so a bad port still comes with its host.
 */
#include "LayerServerAddress.h"

#include <cstring>

namespace {

// A port in decimal digits from 1 to 65535; 0 for anything else.
uint16
ParsePort(const char* text)
{
	if (*text == '\0')
		return 0;
	long value = 0;
	for (const char* c = text; *c != '\0'; c++) {
		if (*c < '0' || *c > '9')
			return 0;
		value = value * 10 + (*c - '0');
		// Checked at each digit, so value stays at or below 655359 and a long run of digits cannot
		// overflow.
		if (value > 65535)
			return 0;
	}
	return (uint16)value;
}

LayerServerAddress
Result(LayerServerAddress::Problem problem, const char* host, int32 hostLength, uint16 port)
{
	LayerServerAddress address;
	address.problem = problem;
	address.host.SetTo(host, hostLength);
	address.port = port;
	return address;
}

// After the host: nothing (the default port), or ":" and a port.
LayerServerAddress
WithPort(const char* host, int32 hostLength, const char* rest, uint16 defaultPort)
{
	if (*rest == '\0')
		return Result(LayerServerAddress::kNoProblem, host, hostLength, defaultPort);
	uint16 port = *rest == ':' ? ParsePort(rest + 1) : 0;
	if (port == 0)
		return Result(LayerServerAddress::kBadPort, host, hostLength, 0);
	return Result(LayerServerAddress::kNoProblem, host, hostLength, port);
}

}  // namespace

LayerServerAddress
LayerServerAddress::parse(const char* text, uint16 defaultPort)
{
	if (text[0] == '[') {
		const char* close = std::strchr(text, ']');
		if (close == NULL)
			return Result(kUnclosedBracket, "", 0, 0);
		// "[::1]:995" gives the host "::1" and leaves ":995" for WithPort().
		return WithPort(text + 1, (int32)(close - text - 1), close + 1, defaultPort);
	}
	// A second colon marks a bare IPv6 literal: "::1" is all host, "host:110" is split.
	const char* colon = std::strchr(text, ':');
	if (colon != NULL && std::strchr(colon + 1, ':') != NULL)
		return Result(kNoProblem, text, (int32)std::strlen(text), defaultPort);
	int32 hostLength = colon != NULL ? (int32)(colon - text) : (int32)std::strlen(text);
	return WithPort(text, hostLength, text + hostLength, defaultPort);
}
