// NetPositive: the platform's web browser command. It opens one address in
// the desktop's default browser through xdg-open, run directly (no shell),
// and only addresses that look like web, file or mail addresses.
//
//   NetPositive URL
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

static bool
looks_like_address(const char* url)
{
	static const char* const kSchemes[] = {"http://", "https://", "ftp://", "file:", "mailto:"};
	bool known = false;
	for (const char* scheme : kSchemes)
		known = known || strncasecmp(url, scheme, strlen(scheme)) == 0;
	if (!known)
		return false;
	// Blanks and control characters belong to no address.
	for (const unsigned char* c = (const unsigned char*)url; *c != '\0'; c++) {
		if (*c <= ' ' || *c == 0x7f)
			return false;
	}
	return true;
}

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: NetPositive URL\n");
		return 2;
	}
	const char* url = argv[1];
	if (!looks_like_address(url)) {
		fprintf(stderr,
			"NetPositive: not a web address: %s (http, https, ftp, file or "
			"mailto addresses only)\n",
			url);
		return 2;
	}
	execlp("xdg-open", "xdg-open", url, (char*)NULL);
	if (errno == ENOENT)
		fprintf(stderr,
			"NetPositive: cannot open %s: xdg-open is not installed "
			"(package xdg-utils)\n",
			url);
	else
		fprintf(stderr, "NetPositive: cannot open %s: %s\n", url, strerror(errno));
	return 1;
}
