// Fuzz targets of parsers that take bytes as they arrive: the first byte of
// the input sets a piece size (1 to 16), the rest are the bytes, fed once
// whole and once in pieces of that size. What the parser makes of them must
// not depend on how they arrive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Calls take(bytes, length) for each piece of at most PIECE bytes, in order.
template <typename Take>
void
forEachPiece(const uint8_t* data, size_t size, size_t piece, Take take)
{
	for (size_t offset = 0; offset < size; offset += piece)
		take(data + offset, size - offset < piece ? size - offset : piece);
}

// Traps unless feed(bytes, length, piece) gives the same outcome for the
// bytes whole and in pieces.
template <typename Feed>
void
trapUnlessPiecesAgree(const uint8_t* data, size_t size, Feed feed)
{
	if (size == 0)
		return;
	size_t piece = 1 + data[0] % 16;
	if (!(feed(data + 1, size - 1, size) == feed(data + 1, size - 1, piece)))
		__builtin_trap();
}

}  // namespace fuzz
