// LayerServerAddress: a server text as a user types it, taken apart into
// host and port. An extension of the layer: the original API has no
// counterpart. Pure (text in, result out), so it is cheap to test and fuzz.
//
// Accepted forms:
//   host               a name or an IPv4 literal, on the default port
//   host:port          the same on the given port
//   [v6]  [v6]:port    an IPv6 literal (or any host) in brackets
//   v6                 a bare IPv6 literal (more than one colon), on the
//                      default port
// A port is 1 to 65535 in decimal digits only. Nothing is resolved here:
// whether the host exists is for the connection to find out.
#ifndef _LAYER_SERVER_ADDRESS_H
#define _LAYER_SERVER_ADDRESS_H

#include <String.h>
#include <SupportDefs.h>

class LayerServerAddress {
public:
	enum Problem {
		kNoProblem,
		kBadPort,          // a port that is empty, not all digits, 0 or above 65535
		kUnclosedBracket,  // "[" without its "]"
	};

	static LayerServerAddress parse(const char* text, uint16 defaultPort);

	bool isValid() const { return problem == kNoProblem; }

	Problem problem;
	BString host;  // without brackets
	uint16 port;
};

#endif
