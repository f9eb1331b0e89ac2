// Basic types, status codes and type codes shared by every kit.
#ifndef _SUPPORT_DEFS_H
#define _SUPPORT_DEFS_H

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include <Errors.h>
#include <TypeConstants.h>

// Fixed-width names for the kits, and the types built on them.
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef int32 thread_id;
typedef uint32 type_code;

#ifndef NULL
#define NULL nullptr
#endif

const bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;

// Both arguments must have the same type, since T is deduced from each: min_c(1, 2L) does not
// compile. On a tie it returns b.
template <typename T>
inline T
min_c(T a, T b)
{
	return a < b ? a : b;
}
template <typename T>
inline T
max_c(T a, T b)
{
	return a > b ? a : b;
}

#endif
