// Real rendering into the backing store, read back pixel by pixel.
#include "EventLog.h"

#include <Font.h>
#include <headless/HeadlessBackend.h>
#include <String.h>

#include <TempDir.h>
#include <Watchdog.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

using namespace std::chrono_literals;
using pelk::test::Watchdog;

namespace {

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};
// Expected wherever no view covers the window, so it stands for the window's own background in the
// probes below.
const rgb_color kGrey = {216, 216, 216, 255};
const rgb_color kBadge = {232, 232, 232, 255};

// Compares red, green and blue and ignores alpha. The channels are promoted to int before the
// subtraction, so 0 - 255 is -255 and not a wrapped byte. With the default tolerance 247 passes
// for 255 and 246 does not; a tolerance of 0 asks for the exact colour.
testing::AssertionResult
Near(rgb_color actual, rgb_color expected, int tolerance = 8)
{
	if (std::abs(actual.red - expected.red) <= tolerance
		&& std::abs(actual.green - expected.green) <= tolerance
		&& std::abs(actual.blue - expected.blue) <= tolerance)
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
		<< "(" << int(actual.red) << ", " << int(actual.green) << ", " << int(actual.blue)
		<< ") is not (" << int(expected.red) << ", " << int(expected.green) << ", "
		<< int(expected.blue) << ")";
}

// Lets each test give its drawing code as a function. Draw ignores the update rectangle and runs
// the whole function, so limiting a redraw to the dirty part is left to clipping. The function
// runs whenever the window draws, so anything it captures by reference must outlive the window.
class PaintView : public BView {
public:
	PaintView(BRect frame, const char* name, rgb_color viewColor, std::function<void(BView*)> paint)
		: BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW),
		  fPaint(std::move(paint))
	{
		SetViewColor(viewColor);
	}
	void Draw(BRect) override { fPaint(this); }

private:
	std::function<void(BView*)> fPaint;
};

// SetUp leaves the window locked and hidden. A test adds its views in that state and then calls
// Start, which shows and unlocks the window and returns the layer whose pixels are read.
class Render : public testing::Test {
protected:
	void SetUp() override
	{
		window = new BWindow(BRect(0, 0, 199, 199), "render", B_TITLED_WINDOW, 0);
		window->Lock();
	}
	void TearDown() override { QuitWindow(window); }

	HeadlessWindow* Start() { return ShowUnlocked(window); }

	BWindow* window;
};

TEST_F(Render, ViewColourThenDrawThenChildrenClipped)
{
	Watchdog watchdog(20s);
	// The parent sits at the window's origin, so its coordinates are also those of the probes. The
	// child's paint function is empty: its blue can come only from the view colour.
	BView* parent = new PaintView(BRect(0, 0, 99, 99), "parent", kRed, [](BView* v) {
		v->SetHighColor(kBlue);
		v->FillRect(BRect(10, 10, 19, 19));
	});
	parent->AddChild(new PaintView(BRect(50, 50, 149, 149), "child", kBlue, [](BView*) {}));
	window->AddChild(parent);
	HeadlessWindow* layer = Start();

	struct Probe {
		int x, y;
		rgb_color expected;
	};
	// Rectangles include their right and bottom edges: a fill from 10 to 19 covers pixel 19 and
	// leaves 20 red. The child spans 50 to 149 in a parent that ends at 99, so (99, 99) is its
	// last visible corner and (120, 120) shows the window.
	const Probe probes[] = {
		{5, 5, kRed},
		{10, 10, kBlue},
		{19, 19, kBlue},
		{20, 20, kRed},
		{9, 15, kRed},
		{60, 60, kBlue},
		{99, 99, kBlue},
		{120, 120, kGrey},  // the child reaches past its parent: clipped
		{150, 20, kGrey},
	};
	for (const Probe& p : probes)
		EXPECT_TRUE(Near(layer->PixelAt(p.x, p.y), p.expected, 0)) << p.x << "," << p.y;
}

TEST_F(Render, LinesAndRectsLightPixelCentres)
{
	Watchdog watchdog(20s);
	window->AddChild(new PaintView(BRect(0, 0, 99, 99), "shapes", kGrey, [](BView* v) {
		v->SetHighColor(0, 0, 0);
		// Both end points are drawn, which makes ten pixels, 0 to 9. The probes at (10, 0) and (0,
		// 1) must be pure grey, so the line may not smear over neighbouring pixels.
		v->StrokeLine(BPoint(0, 0), BPoint(9, 0));
		v->StrokeRect(BRect(20, 20, 29, 29));
		v->SetHighColor(kBlue);
		v->FillEllipse(BRect(40, 40, 59, 59));
	}));
	HeadlessWindow* layer = Start();
	const rgb_color black = {0, 0, 0, 255};
	EXPECT_TRUE(Near(layer->PixelAt(0, 0), black, 0));
	EXPECT_TRUE(Near(layer->PixelAt(9, 0), black, 0));
	EXPECT_TRUE(Near(layer->PixelAt(10, 0), kGrey, 0));
	EXPECT_TRUE(Near(layer->PixelAt(0, 1), kGrey, 0));
	EXPECT_TRUE(Near(layer->PixelAt(20, 25), black, 0));
	EXPECT_TRUE(Near(layer->PixelAt(29, 29), black, 0));
	EXPECT_TRUE(Near(layer->PixelAt(25, 25), kGrey, 0));
	// The ellipse gets a tolerance where the straight shapes get none, as its edge may be
	// smoothed. (41, 41) lies 8.5 from the centre both ways, about 12 in all and outside the
	// radius of about 10, so it must stay near grey.
	EXPECT_TRUE(Near(layer->PixelAt(50, 50), kBlue));
	EXPECT_TRUE(Near(layer->PixelAt(41, 41), kGrey, 40)) << "the ellipse leaves its corners";
}

// The desktop's text scale (GDK_DPI_SCALE) makes every font larger in
// units, measured and drawn alike; the other sizes stay.
TEST(TextScale, EnlargesEveryFont)
{
	HeadlessBackend* backend = HeadlessBackend::Get();
	ASSERT_NE(backend, nullptr);
	// Measured before the scale changes, as the base for the comparisons below.
	float plain = be_plain_font->StringWidth("Username");
	float bold = be_bold_font->StringWidth("Username");
	font_height height;
	be_plain_font->GetHeight(&height);
	// The second value is the text scale; the first stays at 1, so only fonts should grow.
	backend->SetScale(DisplayScale{1, 1.5});
	float largerPlain = be_plain_font->StringWidth("Username");
	float largerBold = be_bold_font->StringWidth("Username");
	font_height larger;
	be_plain_font->GetHeight(&larger);
	// The scale belongs to the shared backend and would leak into later tests. It is reset before
	// any check, and the checks on enlarged text use the numbers saved above.
	backend->SetScale(DisplayScale{});
	// Hinted advances differ from size to size by a few per cent.
	EXPECT_NEAR(largerPlain, plain * 1.5, plain * 0.1);
	EXPECT_NEAR(largerBold, bold * 1.5, bold * 0.1);
	EXPECT_NEAR(larger.ascent, height.ascent * 1.5, 1);
	EXPECT_EQ(be_plain_font->Size(), 10);
	// Must be exactly the first measurement, with no tolerance: going back to 1 may leave no trace
	// in the font.
	EXPECT_EQ(be_plain_font->StringWidth("Username"), plain) << "back at 1";
}

// The links badge: "QRV" with its baseline at (15, 11) on a light view.
TEST_F(Render, TextSitsOnItsBaseline)
{
	Watchdog watchdog(20s);
	// The view starts at (1, 1), so the pen at (15, 11) is at (16, 12) in the window.
	BView* badge = new PaintView(BRect(1, 1, 50, 15), "QRV", kBadge,
		[](BView* v) { v->DrawString("QRV", BPoint(15, 11)); });
	window->AddChild(badge);
	float width = be_plain_font->StringWidth("QRV");
	// The tail of the "Q" may reach into the descent; "RV" stand on the line.
	float tailEnd = 15 + be_plain_font->StringWidth("Q");
	font_height height;
	be_plain_font->GetHeight(&height);
	HeadlessWindow* layer = Start();
	int dark = 0;
	for (int y = 1; y <= 15; y++) {
		for (int x = 1; x <= 50; x++) {
			rgb_color c = layer->PixelAt(x, y);
			// The badge's background has red 232 and the ink is dark, so this skips the background
			// and the faint edge pixels of smoothed letters.
			if (c.red > 128)
				continue;
			dark++;
			// Badge coordinates are window coordinates minus one.
			EXPECT_GE(x - 1, 14) << "ink left of the pen at " << x << "," << y;
			// One pixel of slack on either side of the string: the pen is at 15 and ink is
			// accepted from 14 up to one past the measured width.
			EXPECT_LE(x - 1, 15 + width + 1) << "ink past the string's width";
			// Right of the "Q" ink may reach row 12, one below the baseline at 11. Under the "Q"
			// the font's descent, rounded up, is allowed on top of that.
			if (x - 1 >= tailEnd)
				EXPECT_LE(y - 1, 12) << "ink below the baseline at " << x << "," << y;
			else
				EXPECT_LE(y - 1, 12 + std::ceil(height.descent)) << "ink below the descent";
		}
	}
	// Without this an empty badge would pass, since the checks in the loop run only on dark
	// pixels. The probe at (3, 3) is left of the pen and must still be bare background.
	EXPECT_GT(dark, 15) << "the letters are drawn";
	EXPECT_TRUE(Near(layer->PixelAt(3, 3), kBadge, 0));
}

TEST_F(Render, InvalidateRedrawsWithNewState)
{
	Watchdog watchdog(20s);
	rgb_color colour = kRed;
	// Captures `colour` by reference, so a later redraw picks up the new value without a new view.
	BView* view = new PaintView(BRect(0, 0, 49, 49), "swatch", kGrey, [&](BView* v) {
		v->SetHighColor(colour);
		v->FillRect(v->Bounds());
	});
	window->AddChild(view);
	HeadlessWindow* layer = Start();
	EXPECT_TRUE(Near(layer->PixelAt(25, 25), kRed, 0));
	// Taken before the change, so the check further down can tell a new present from the one that
	// first showed the window.
	int32 presents = layer->PresentCount();
	window->Lock();
	// Changed under the window's lock, because the paint function reads it on the window's thread.
	colour = kBlue;
	// The paint function fills the whole view, yet only this 10 by 10 corner is invalid. (5, 5)
	// must turn blue while (25, 25) keeps its old red, which shows that drawing is clipped to the
	// dirty part.
	view->Invalidate(BRect(0, 0, 9, 9));
	window->Unlock();
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(Near(layer->PixelAt(5, 5), kBlue, 0));
	EXPECT_TRUE(Near(layer->PixelAt(25, 25), kRed, 0)) << "only the dirty part is drawn";
	EXPECT_GT(layer->PresentCount(), presents);
	EXPECT_TRUE(layer->PresentedArea().Contains(BRect(0, 0, 9, 9)));
}

TEST_F(Render, SavesTheBackingStoreAsPng)
{
	Watchdog watchdog(20s);
	window->AddChild(new PaintView(BRect(0, 0, 49, 49), "swatch", kRed, [](BView*) {}));
	HeadlessWindow* layer = Start();
	pelk::test::TempDir dir;
	std::string path = (dir / "window.png").string();
	// Keeps the window's thread from drawing while the image is written.
	window->Lock();
	EXPECT_EQ(layer->SaveImage(path.c_str()), B_OK);
	window->Unlock();
	std::ifstream file(path, std::ios::binary);
	// A PNG file starts with a byte that is not a letter, followed by "PNG", hence the offset of 1
	// below. The zeros make the comparison fail if the file is missing or too short.
	char signature[4] = {};
	file.read(signature, 4);
	EXPECT_EQ(std::string(signature + 1, 3), "PNG");
	// A folder that does not exist must come back as an error status.
	EXPECT_NE(layer->SaveImage("/nonexistent-folder/x.png"), B_OK);
}

TEST(Clipboard, HeadlessClipboardIsSharedByWindows)
{
	BWindow* one = new BWindow(BRect(0, 0, 9, 9), "one", B_TITLED_WINDOW, 0);
	BWindow* two = new BWindow(BRect(0, 0, 9, 9), "two", B_TITLED_WINDOW, 0);
	// The text holds a two-byte UTF-8 character, so the comparison also shows that its bytes come
	// back unchanged. Text is set through one window and read through the other, without either
	// being shown.
	one->Layer()->SetClipboardText("h\xc3\xa9llo");
	std::string text;
	EXPECT_TRUE(two->Layer()->GetClipboardText(&text, 0));
	EXPECT_EQ(text, "h\xc3\xa9llo");
	QuitWindow(one);
	QuitWindow(two);
}

TEST(Fonts, PlainFontFitsTheClassicLayout)
{
	float width = be_plain_font->StringWidth("Username");
	// Ranges and not exact widths: the text has to be readable in size and still fit the columns
	// it is meant for.
	EXPECT_GT(width, 35);
	EXPECT_LE(width, 50) << "the editor's labels have a 50-pixel column";
	EXPECT_LE(be_plain_font->StringWidth("Audio Alert"), 55);
	font_height height;
	be_plain_font->GetHeight(&height);
	EXPECT_GT(height.ascent, 6);
	EXPECT_LT(height.ascent + height.descent, 16);
	EXPECT_GT(be_bold_font->StringWidth("Username"), width);
}

struct TruncateCase {
	uint32 mode;
	const char* text;
	float width;
	const char* expected;
};

TEST(Fonts, TruncateStringShortensWithDots)
{
	float dots = be_plain_font->StringWidth("...");
	float hello = be_plain_font->StringWidth("mail.example.org");
	// Most widths are measured from the expected result plus half a unit, so that result just fits
	// and one more character does not. The first row is exactly as wide as its text and must stay
	// uncut, so a width equal to the limit counts as fitting. In the row of two-byte characters a
	// whole one is kept. At the width of the dots only they remain; one unit less leaves an empty
	// string.
	const TruncateCase cases[] = {
		{B_TRUNCATE_END, "mail.example.org", hello, "mail.example.org"},
		{B_TRUNCATE_END, "mail.example.org", be_plain_font->StringWidth("mail...") + 0.5f,
			"mail..."},
		{B_TRUNCATE_BEGINNING, "mail.example.org", be_plain_font->StringWidth("...org") + 0.5f,
			"...org"},
		{B_TRUNCATE_MIDDLE, "abcdefgh", be_plain_font->StringWidth("ab...gh") + 0.5f, "ab...gh"},
		{B_TRUNCATE_END, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
			be_plain_font->StringWidth("\xc3\xa9...") + 0.5f, "\xc3\xa9..."},
		{B_TRUNCATE_END, "mail.example.org", dots, "..."},
		{B_TRUNCATE_END, "mail.example.org", dots - 1, ""},
	};
	for (const TruncateCase& c : cases) {
		BString text(c.text);
		be_plain_font->TruncateString(&text, c.mode, c.width);
		EXPECT_STREQ(text.String(), c.expected) << c.text << " in " << c.width;
		EXPECT_LE(be_plain_font->StringWidth(text.String()), c.width);
	}
}

// A name of `characters` characters made of `pattern`'s characters in turn.
std::string
NameOf(const std::string& pattern, size_t characters)
{
	std::string name;
	// `at` is the first byte of the next character in the pattern. Bytes of the form 10xxxxxx
	// continue a UTF-8 character, so `end` moves past them and the character is copied whole. At
	// the pattern's end `at` returns to 0: three characters from "aö" give "aöa", which is four
	// bytes.
	for (size_t i = 0, at = 0; i < characters; i++) {
		size_t end = at + 1;
		while (end < pattern.size() && (pattern[end] & 0xc0) == 0x80)
			end++;
		name.append(pattern, at, end - at);
		at = end < pattern.size() ? end : 0;
	}
	return name;
}

// The slow way: every length from none up, each measured, for as long as
// the bare prefix still fits.
std::string
ReferenceCut(const std::string& text, float width)
{
	if (be_plain_font->StringWidth(text.c_str()) <= width)
		return text;
	// Stays empty if not even the bare dots fit, which is the expected result for such widths.
	std::string longest;
	// Does not stop at the first candidate that is too wide, but goes on while the prefix without
	// dots fits and keeps the last candidate that did. That bound also keeps the loop short for a
	// name of 100000 characters.
	for (size_t end = 0; be_plain_font->StringWidth(text.c_str(), (int32)end) <= width;) {
		std::string candidate = text.substr(0, end) + "...";
		if (be_plain_font->StringWidth(candidate.c_str()) <= width)
			longest = candidate;
		// Has to come before the step below, which always moves at least one byte and would run
		// past the end.
		if (end == text.size())
			break;
		do
			end++;
		while (end < text.size() && (text[end] & 0xc0) == 0x80);
	}
	return longest;
}

TEST(Fonts, LongNamesAreCutToTheLongestPrefixThatFits)
{
	Watchdog watchdog(60s);
	float dots = be_plain_font->StringWidth("...");
	// The second pattern mixes characters of one, two, three and four bytes, so a cut at an
	// arbitrary byte would often land inside one.
	const struct {
		const char* name;
		std::string pattern;
	} kinds[] = {
		{"plain", "mail.example.org-"},
		{"several-byte characters", "p\xc3\xb6st\xc3\xad\xe2\x82\xac\xe2\x84\x95\xf0\x9d\x84\x9e-"},
	};
	for (const auto& kind : kinds) {
		for (size_t characters : {10, 10000, 100000}) {
			std::string name = NameOf(kind.pattern, characters);
			// The first two widths are the edge cases: just too narrow for the dots, and exactly
			// the dots. The others leave room for part of a name, or for all of a short one.
			for (float width : {dots - 1, dots, 40.0f, 97.0f, 300.0f}) {
				SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(characters)
					+ " characters, width " + std::to_string(width));
				BString cut(name.c_str());
				be_plain_font->TruncateString(&cut, B_TRUNCATE_END, width);
				std::string result = cut.String();
				EXPECT_EQ(result, ReferenceCut(name, width));
				EXPECT_LE(be_plain_font->StringWidth(result.c_str()), width);
				// A name that fitted whole and an empty result have no dots, so the checks on the
				// cut do not apply.
				if (result == name || result.empty())
					continue;
				// The number of bytes taken from the name, without the three dots. `name[kept]` is
				// then the first byte left out, and it must begin a character.
				size_t kept = result.size() - 3;
				ASSERT_EQ(result.substr(kept), "...");
				EXPECT_EQ(result.compare(0, kept, name, 0, kept), 0);
				EXPECT_NE(name[kept] & 0xc0, 0x80) << "cut inside a character at byte " << kept;
			}
		}
	}
}

}  // namespace
