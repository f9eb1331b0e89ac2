// Layer extension (the original API has no checksum call): digests of byte
// strings, for names that must not carry the bytes themselves, such as a
// cache file named after a host and a user name that may hold "/" or "..".
#ifndef _EXTENSION_CHECKSUM_H
#define _EXTENSION_CHECKSUM_H

#include <String.h>

#include <cstddef>

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits.
BString sha256_hex(const void* bytes, size_t length);

#endif
