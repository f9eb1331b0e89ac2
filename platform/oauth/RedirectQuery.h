// The request the browser makes to the loopback redirect listener, read
// from its first line ("GET /?code=…&state=… HTTP/1.1"): its path and the
// query's parameters, decoded. Pure: bytes in, values out.
#ifndef _REDIRECT_QUERY_H
#define _REDIRECT_QUERY_H

#include <map>
#include <string>

class RedirectQuery {
public:
	// False unless HEAD starts with a complete GET request line.
	bool Parse(const std::string& head);

	const std::string& Path() const { return fPath; }
	// The parameter's decoded value; empty when missing.
	std::string Parameter(const std::string& name) const;

private:
	std::string fPath;
	std::map<std::string, std::string> fParameters;
};

#endif  // _REDIRECT_QUERY_H
