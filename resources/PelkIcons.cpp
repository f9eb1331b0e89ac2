#include "PelkIcons.h"

#include <AppResources.h>

#include <array>
#include <cstddef>

namespace {

// Indices into the system colour map: 216 + n are greys, the rest the
// colour cube (red * 36 + green * 6 + blue, each 0 to 5).
constexpr uint8 colorOf(char c)
{
	switch (c) {
		case 'k': return 216;          // black outline
		case 'B': return 0 * 36 + 1 * 6 + 3;  // dark blue
		case 'b': return 0 * 36 + 2 * 6 + 5;  // blue
		case 'l': return 2 * 36 + 3 * 6 + 5;  // light blue
		case 'R': return 3 * 36;       // dark red
		case 'r': return 5 * 36;       // red
		case 'g': return 2 * 36 + 2 * 6 + 2;  // grey post
		case 'w': return 215;          // white
		case 'y': return 5 * 36 + 5 * 6 + 3;  // cream letter
		default: return B_TRANSPARENT_MAGIC_CMAP8;
	}
}

template <size_t N>
constexpr std::array<uint8, N> fromArt(const char* art)
{
	std::array<uint8, N> bits{};
	for (size_t i = 0; i < N; i++)
		bits[i] = colorOf(art[i]);
	return bits;
}

// The icons are drawn row by row.
// clang-format off
constexpr const char* kLargeArt =
	"................................"
	"...........................kk..."
	"...........................krk.."
	"...........................krrk."
	"...........................krrrk"
	"........kkkkkkkkkkkkk......krrk."
	"......kklllllllllllllkk....krk.."
	".....klllbbbbbbbbbbbbllk...kk..."
	"....kllbbbbbbbbbbbbbbbbBk..kk..."
	"...klbbbbbbbbbbbbbbbbbbbBk.kk..."
	"...klbbbbbbbbbbbbbbbbbbbBk.kk..."
	"..klbbbbbbbbbbbbbbbbbbbbbBkkk..."
	"..kkkkkkkkkbbbbbbbbbbbbbbBk....."
	"kkkyyyyyyyykbbbbbbbbbbbbbBk....."
	"kywwwwwwwwykbbbbbbbbbbbbbBk....."
	"kywkwwwwwwykbbbbbbbbbbbbbBk....."
	"kywwkwwwkwykbbbbbbbbbbbbbBk....."
	"kywwwkwkwwykbbbbbbbbbbbbbBk....."
	"kywwwwkwwwykbbbbbbbbbbbbbBk....."
	"kyyyyyyyyyykbbbbbbbbbbbbbBk....."
	"kkkkkkkkkkkkbbbbbbbbbbbbbBk....."
	"..klbbbbbbbbbbbbbbbbbbbbbBk....."
	"..kBBBBBBBBBBBBBBBBBBBBBBBk....."
	"..kkkkkkkkkkkkkkkkkkkkkkkkk....."
	"...........kgggggk.............."
	"...........kgggggk.............."
	"...........kgggggk.............."
	"...........kgggggk.............."
	"...........kgggggk.............."
	"...........kgggggk.............."
	".........kkkkkkkkkkk............"
	".........kkkkkkkkkkk............";

constexpr const char* kMiniArt =
	"..............k."
	".............krk"
	"....kkkkkkk..krk"
	"...kllllllbk.kk."
	"..klbbbbbbbBkkk."
	"..kkkkkbbbbBk..."
	"kkyyyykbbbbBk..."
	"kywwwykbbbbBk..."
	"kywkwykbbbbBk..."
	"kyyyyykbbbbBk..."
	"kkkkkkkbbbbBk..."
	"..kBBBBBBBBBk..."
	"..kkkkkkkkkkk..."
	"......kgk......."
	"......kgk......."
	"....kkkkkkk.....";
// clang-format on

}  // namespace

const std::array<uint8, 32 * 32> kPelkLargeIcon = fromArt<32 * 32>(kLargeArt);
const std::array<uint8, 16 * 16> kPelkMiniIcon = fromArt<16 * 16>(kMiniArt);
