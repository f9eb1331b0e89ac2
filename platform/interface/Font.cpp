#include <Font.h>

#include <InterfaceDefs.h>

#include <DisplayBackend.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

// A sans serif with Helvetica's metrics, for which the layouts were drawn;
// where it is missing, fontconfig answers with the desktop's sans serif
// (DejaVu Sans, wider: labels may come close to their fields).
static const char* kPlainFamily = "Liberation Sans";
static const char* kFixedFamily = "DejaVu Sans Mono";
static const float kPlainSize = 10.0f;

static const BFont*
MakeFont(const char* family, uint16 face)
{
	BFont* font = new BFont;
	font->SetFamilyAndStyle(family, nullptr);
	font->SetFace(face);
	return font;
}

// Never deleted: views of threads still running at exit use them.
const BFont* be_plain_font = MakeFont(kPlainFamily, B_REGULAR_FACE);
const BFont* be_bold_font = MakeFont(kPlainFamily, B_BOLD_FACE);
const BFont* be_fixed_font = MakeFont(kFixedFamily, B_REGULAR_FACE);

BFont::BFont() : fFamily(kPlainFamily), fFace(B_REGULAR_FACE), fSize(kPlainSize)
{
}

BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : BFont())
{
}

status_t
BFont::SetFamilyAndStyle(const char* family, const char* style)
{
	if (family != nullptr)
		fFamily = family;
	if (style != nullptr) {
		fFace = 0;
		if (strstr(style, "Bold") != nullptr)
			fFace |= B_BOLD_FACE;
		if (strstr(style, "Italic") != nullptr || strstr(style, "Oblique") != nullptr)
			fFace |= B_ITALIC_FACE;
		if (fFace == 0)
			fFace = B_REGULAR_FACE;
	}
	return B_OK;
}

void
BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr) {
		strncpy(*family, fFamily.String(), B_FONT_FAMILY_LENGTH);
		(*family)[B_FONT_FAMILY_LENGTH] = '\0';
	}
	if (style != nullptr) {
		const char* name = (fFace & B_BOLD_FACE) != 0
			? ((fFace & B_ITALIC_FACE) != 0 ? "Bold Oblique" : "Bold")
			: ((fFace & B_ITALIC_FACE) != 0 ? "Oblique" : "Book");
		strncpy(*style, name, B_FONT_STYLE_LENGTH);
		(*style)[B_FONT_STYLE_LENGTH] = '\0';
	}
}

void
BFont::SetSize(float size)
{
	fSize = size > 0 ? size : kPlainSize;
}

float
BFont::Size() const
{
	return fSize;
}

void
BFont::SetFace(uint16 face)
{
	fFace = face;
}

uint16
BFont::Face() const
{
	return fFace;
}

// Scaled fonts are shared by every thread (cairo locks them itself) and kept
// for the life of the process: a program uses only a handful. The desktop's
// text scale (DisplayScale) makes every size larger in units; the device
// scale needs nothing here, cairo renders the glyphs at the surface's.
cairo_scaled_font_t*
BFont::ScaledFont() const
{
	static std::mutex lock;
	static std::map<std::tuple<std::string, uint16, float>, cairo_scaled_font_t*> fonts;

	float size = fSize * (float)DisplayBackend::Default()->Scale().text;
	std::lock_guard<std::mutex> guard(lock);
	auto key = std::make_tuple(std::string(fFamily.String()), fFace, size);
	auto found = fonts.find(key);
	if (found != fonts.end())
		return found->second;

	cairo_font_face_t* face = cairo_toy_font_face_create(fFamily.String(),
		(fFace & B_ITALIC_FACE) != 0 ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
		(fFace & B_BOLD_FACE) != 0 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
	cairo_matrix_t matrix, identity;
	cairo_matrix_init_scale(&matrix, size, size);
	cairo_matrix_init_identity(&identity);
	cairo_font_options_t* options = cairo_font_options_create();
	cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
	cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
	cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
	cairo_font_options_destroy(options);
	cairo_font_face_destroy(face);
	fonts[key] = scaled;
	return scaled;
}

float
BFont::StringWidth(const char* string) const
{
	return string != nullptr ? StringWidth(string, (int32)strlen(string)) : 0;
}

float
BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	std::string text(string, strnlen(string, length));
	cairo_text_extents_t extents;
	cairo_scaled_font_text_extents(ScaledFont(), text.c_str(), &extents);
	return (float)extents.x_advance;
}

void
BFont::GetHeight(font_height* height) const
{
	cairo_font_extents_t extents;
	cairo_scaled_font_extents(ScaledFont(), &extents);
	height->ascent = (float)extents.ascent;
	height->descent = (float)extents.descent;
	float leading = (float)(extents.height - extents.ascent - extents.descent);
	height->leading = leading > 0 ? leading : 0;
}

// Byte offsets where UTF-8 characters begin, and the end.
static std::vector<int32>
CharacterStarts(const std::string& text)
{
	std::vector<int32> starts;
	for (int32 i = 0; i < (int32)text.size(); i++) {
		if ((text[i] & 0xc0) != 0x80)
			starts.push_back(i);
	}
	starts.push_back((int32)text.size());
	return starts;
}

// The largest n in [0, limit] for which fits(n) holds, or -1 when none
// does; fits must hold up to some n and fail beyond it. Doubling from 0
// before halving keeps the strings measured as short as the answer.
static int32
LargestFitting(int32 limit, const std::function<bool(int32)>& fits)
{
	if (!fits(0))
		return -1;
	int32 low = 0;
	int32 high = limit + 1;
	int32 n = std::min(limit, 1);
	while (low < limit) {
		if (!fits(n)) {
			high = n;
			break;
		}
		low = n;
		n = n > limit / 2 ? limit : n * 2;
	}
	while (high - low > 1) {
		int32 middle = low + (high - low) / 2;
		if (fits(middle))
			low = middle;
		else
			high = middle;
	}
	return low;
}

// Text only grows wider as characters are added, so the cut is found by
// bisection: a handful of measurements of strings about as long as the
// result, however long the text.
void
BFont::TruncateString(BString* inOut, uint32 mode, float width) const
{
	std::string text(inOut->String(), inOut->Length());
	std::vector<int32> starts = CharacterStarts(text);
	int32 count = (int32)starts.size() - 1;
	auto fits = [&](const std::string& candidate) {
		return StringWidth(candidate.c_str(), (int32)candidate.size()) <= width;
	};
	auto prefixFits = [&](int32 characters) {
		return StringWidth(text.c_str(), starts[characters]) <= width;
	};
	if (LargestFitting(count, prefixFits) == count)
		return;
	// Keep `keep` characters, taken from the end, the start or both sides.
	auto shortened = [&](int32 keep) {
		int32 head = mode == B_TRUNCATE_END ? keep
			: mode == B_TRUNCATE_BEGINNING  ? 0
											: (keep + 1) / 2;
		int32 tail = keep - head;
		return text.substr(0, starts[head]) + "..." + text.substr(starts[count - tail]);
	};
	int32 keep = LargestFitting(count - 1, [&](int32 n) { return fits(shortened(n)); });
	inOut->SetTo(keep >= 0 ? shortened(keep).c_str() : "");
}

bool
BFont::operator==(const BFont& font) const
{
	return fFamily == font.fFamily && fFace == font.fFace && fSize == font.fSize;
}

bool
BFont::operator!=(const BFont& font) const
{
	return !(*this == font);
}
