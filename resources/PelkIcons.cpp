/*
 * Builds the two icon designs, each both as a pixel map and as vector shapes. Characters stand for
 * colours in both: fromArt turns drawn rows into colour indices, while fill and stroke attach a
 * colour to a path made by box, arch, triangle or vee. The shapes hold pointers into the path
 * constants, and the exported icons hold pointers into the shape arrays, so these must all have
 * static storage. A change to a design has to be made in its art and in its shapes, as neither is
 * derived from the other.
 */
#include "PelkIcons.h"

#include <AppResources.h>

#include <array>
#include <cstddef>
#include <iterator>

namespace {

// Indices into the system colour map: 216 + n are greys, the rest the
// colour cube (red * 36 + green * 6 + blue, each 0 to 5).
constexpr uint8
colorOf(char c)
{
	// For example, 'l' is 2 * 36 + 3 * 6 + 5 = 95.
	switch (c) {
		case 'k': return 216;                 // black outline
		case 'B': return 0 * 36 + 1 * 6 + 3;  // dark blue
		case 'b': return 0 * 36 + 2 * 6 + 5;  // blue
		case 'l': return 2 * 36 + 3 * 6 + 5;  // light blue
		case 'R': return 3 * 36;              // dark red
		case 'r': return 5 * 36;              // red
		case 'g': return 2 * 36 + 2 * 6 + 2;  // grey post
		// The last entry of the cube: 5 * 36 + 5 * 6 + 5.
		case 'w': return 215;                 // white
		case 'y': return 5 * 36 + 5 * 6 + 3;  // cream letter
		// The '.' of the art ends up here, but so does a mistyped letter, which shows as a hole
		// and not as an error.
		default: return B_TRANSPARENT_MAGIC_CMAP8;
	}
}

// N must be the number of characters in the art, width times height. Rows are simply joined, so a
// row that is one character short shifts all that follows it. In the large art, row 1, column 27
// is art[1 * 32 + 27] = art[59], a 'k', which becomes 216.
template <size_t N>
constexpr std::array<uint8, N>
fromArt(const char* art)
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

typedef std::array<vector_icon_op, 5> Box;

// The rectangle from (left, top) to (right, bottom), in icon units.
constexpr Box
box(float left, float top, float right, float bottom)
{
	// Goes round the corners clockwise from the top left, with y growing downwards. The closing
	// step has no point of its own, so its 0, 0 is filler.
	return {{{B_ICON_MOVE, left, top}, {B_ICON_LINE, right, top}, {B_ICON_LINE, right, bottom},
		{B_ICON_LINE, left, bottom}, {B_ICON_CLOSE, 0, 0}}};
}

// Each rounded corner takes three B_ICON_CURVE entries: two control points, then the end point.
typedef std::array<vector_icon_op, 11> Arch;

// A box whose top corners are rounded by `round` units: the mailbox.
constexpr Arch
arch(float left, float top, float right, float bottom, float round)
{
	// Measured from the corner, not from the ends of the arc: 0.45 is 1 less the usual 0.55. With
	// left 2, top 5 and round 7, k is 3.15, so the first curve runs from (2, 12) by way of (2,
	// 8.15) and (5.15, 5) to (9, 5).
	const float k = round * 0.45f;  // control points of a quarter circle
	return {{{B_ICON_MOVE, left, bottom}, {B_ICON_LINE, left, top + round},
		{B_ICON_CURVE, left, top + k}, {B_ICON_CURVE, left + k, top},
		{B_ICON_CURVE, left + round, top}, {B_ICON_LINE, right - round, top},
		{B_ICON_CURVE, right - k, top}, {B_ICON_CURVE, right, top + k},
		{B_ICON_CURVE, right, top + round}, {B_ICON_LINE, right, bottom}, {B_ICON_CLOSE, 0, 0}}};
}

typedef std::array<vector_icon_op, 4> Triangle;

constexpr Triangle
triangle(float x0, float y0, float x1, float y1, float x2, float y2)
{
	return {{{B_ICON_MOVE, x0, y0}, {B_ICON_LINE, x1, y1}, {B_ICON_LINE, x2, y2},
		{B_ICON_CLOSE, 0, 0}}};
}

typedef std::array<vector_icon_op, 3> Vee;

// Note the parameter order: bottom comes before right, unlike in box. The path stays open, as it
// is meant for stroke. vee(3, 15.5, 18.5, 9) goes from (3, 15.5) down to (6, 18.5) and up to (9,
// 15.5).
constexpr Vee
vee(float left, float top, float bottom, float right)
{
	return {{{B_ICON_MOVE, left, top}, {B_ICON_LINE, (left + right) / 2, bottom},
		{B_ICON_LINE, right, top}}};
}

// The width of 0 is what tells a filled shape from a stroked one. The shape keeps path.data()
// without copying, so the path must outlive it; a temporary would leave it dangling.
template <size_t N>
constexpr vector_icon_shape
fill(char color, const std::array<vector_icon_op, N>& path)
{
	return {colorOf(color), 0, int32(N), path.data()};
}

template <size_t N>
constexpr vector_icon_shape
stroke(char color, float width, const std::array<vector_icon_op, N>& path)
{
	return {colorOf(color), width, int32(N), path.data()};
}

// The large design on 32 units: the mailbox on its post, its flag up, a
// letter in its slot.
constexpr Box kLargeBase = box(9, 30, 20, 32);
// One unit wider on both sides than the grey post that is drawn over it, which leaves a black edge
// left and right.
constexpr Box kLargePostOutline = box(11, 23, 18, 30);
constexpr Box kLargePost = box(12, 23, 17, 30);
constexpr Box kLargePole = box(27, 7, 29, 12);
constexpr Triangle kLargeFlagOutline = triangle(27, 0.5f, 32.5f, 4.5, 27, 8.5f);
constexpr Triangle kLargeFlag = triangle(28, 2.3f, 30.5f, 4.5, 28, 6.7f);
// Four nested arches, drawn in this order, give the box its edges. The light one stays visible for
// one unit at the left and top (x 3 to 4, y 6 to 7), the shade for one unit at the right and
// bottom (x 25 to 26, y 22 to 23).
constexpr Arch kLargeBoxOutline = arch(2, 5, 27, 24, 7);
constexpr Arch kLargeBoxLight = arch(3, 6, 26, 23, 6);
constexpr Arch kLargeBoxShade = arch(4, 7, 26, 23, 5);
constexpr Arch kLargeBox = arch(4, 7, 25, 22, 5);
constexpr Box kLargeSlot = box(2, 12, 11, 13);
constexpr Box kLargeLetterOutline = box(0, 13, 12, 21);
constexpr Box kLargeLetterEdge = box(1, 14, 11, 20);
constexpr Box kLargeLetter = box(2, 15, 10, 19);
constexpr Vee kLargeLetterFlap = vee(3, 15.5, 18.5, 9);

// Listed from back to front: an outline comes before the fill that covers its middle, and the
// letter comes after the box it overlaps.
constexpr vector_icon_shape kLargeShapes[] = {
	fill('k', kLargeBase),
	fill('k', kLargePostOutline),
	fill('g', kLargePost),
	fill('k', kLargePole),
	fill('k', kLargeFlagOutline),
	fill('r', kLargeFlag),
	fill('k', kLargeBoxOutline),
	fill('l', kLargeBoxLight),
	fill('B', kLargeBoxShade),
	fill('b', kLargeBox),
	fill('k', kLargeSlot),
	fill('k', kLargeLetterOutline),
	fill('y', kLargeLetterEdge),
	fill('w', kLargeLetter),
	stroke('k', 1, kLargeLetterFlap),
};

// The mini design on 16 units: the same with fewer details.
constexpr Box kMiniBase = box(4, 15, 11, 16);
constexpr Box kMiniPostOutline = box(6, 12, 9, 15);
constexpr Box kMiniPost = box(7, 12, 8, 15);
constexpr Box kMiniPole = box(13, 3, 15, 5);
constexpr Triangle kMiniFlagOutline = triangle(13, 0, 16.5f, 2, 13, 4);
constexpr Triangle kMiniFlag = triangle(14, 0.9f, 15.4f, 2, 14, 3.1f);
constexpr Arch kMiniBoxOutline = arch(2, 2, 13, 13, 3);
constexpr Arch kMiniBoxLight = arch(3, 3, 12, 12, 2);
constexpr Arch kMiniBoxShade = arch(4, 4, 12, 12, 1.5f);
constexpr Arch kMiniBox = arch(4, 4, 11, 11, 1.5f);
constexpr Box kMiniSlot = box(2, 5, 7, 6);
constexpr Box kMiniLetterOutline = box(0, 6, 7, 11);
constexpr Box kMiniLetterEdge = box(1, 7, 6, 10);
constexpr Box kMiniLetter = box(2, 7.5f, 5, 9);
// Spans the white letter exactly: (2, 7.5) to (3.5, 9) to (5, 7.5).
constexpr Vee kMiniLetterFlap = vee(2, 7.5f, 9, 5);

// Keeps the order of the large design. The flap's 0.75 on 16 units is relatively thicker than the
// 1 on 32.
constexpr vector_icon_shape kMiniShapes[] = {
	fill('k', kMiniBase),
	fill('k', kMiniPostOutline),
	fill('g', kMiniPost),
	fill('k', kMiniPole),
	fill('k', kMiniFlagOutline),
	fill('r', kMiniFlag),
	fill('k', kMiniBoxOutline),
	fill('l', kMiniBoxLight),
	fill('B', kMiniBoxShade),
	fill('b', kMiniBox),
	fill('k', kMiniSlot),
	fill('k', kMiniLetterOutline),
	fill('y', kMiniLetterEdge),
	fill('w', kMiniLetter),
	stroke('k', 0.75f, kMiniLetterFlap),
};

}  // namespace

// A const at namespace scope is normally private to its source file; the extern declarations in
// PelkIcons.h are what make these four visible to others. The shape count follows the array, so
// adding a shape needs no change here.
const vector_icon kPelkVectorIcon = {32, int32(std::size(kLargeShapes)), kLargeShapes};
const vector_icon kPelkMiniVectorIcon = {16, int32(std::size(kMiniShapes)), kMiniShapes};

const std::array<uint8, 32 * 32> kPelkLargeIcon = fromArt<32 * 32>(kLargeArt);
const std::array<uint8, 16 * 16> kPelkMiniIcon = fromArt<16 * 16>(kMiniArt);
