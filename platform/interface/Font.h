// BFont: a font family, style and size, measured and drawn with cairo's
// fontconfig fonts. The plain and bold system fonts are Liberation Sans at
// 10 units (DejaVu Sans where it is missing), a sans serif with the metrics
// the classic look was laid out for.
#ifndef _FONT_H
#define _FONT_H

#include <String.h>
#include <SupportDefs.h>

typedef struct _cairo_scaled_font cairo_scaled_font_t;

const int32 B_FONT_FAMILY_LENGTH = 63;
const int32 B_FONT_STYLE_LENGTH = 63;
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// BFont::SetFace.
enum {
	B_REGULAR_FACE = 0x0040,
	B_BOLD_FACE = 0x0020,
	B_ITALIC_FACE = 0x0001,
};

// Masks for BView::SetFont: which properties of the font to take.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x0001,
	B_FONT_SIZE = 0x0002,
	B_FONT_FACE = 0x0100,
	B_FONT_ALL = 0x01ff,
};

struct font_height {
	float ascent;
	float descent;
	float leading;
};

class BFont {
public:
	BFont();
	BFont(const BFont& font) = default;
	BFont(const BFont* font);
	BFont& operator=(const BFont& font) = default;

	status_t SetFamilyAndStyle(const char* family, const char* style);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;
	void SetSize(float size);
	float Size() const;
	void SetFace(uint16 face);
	uint16 Face() const;

	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetHeight(font_height* height) const;
	// Shortens inOut to fit width, putting "..." where text was taken out.
	void TruncateString(BString* inOut, uint32 mode, float width) const;

	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const;

	// The layer's drawing code: the cairo font for this family, face and size.
	cairo_scaled_font_t* ScaledFont() const;

private:
	BString fFamily;
	uint16 fFace;
	float fSize;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
