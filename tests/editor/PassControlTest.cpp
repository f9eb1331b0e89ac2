// The password field as the user meets it, in a real window on the headless
// display: keys, selections, the clipboard and what the field shows.
#include "ControlsWindow.h"

#include "PassControl.h"

#include <AppDefs.h>
#include <Button.h>
#include <MessageFilter.h>
#include <TextControl.h>
#include <TextView.h>
#include <headless/HeadlessBackend.h>

#include <string>

using namespace pelk::test;

namespace {

const char kBackspace[] = "\x08";
const char kDelete[] = "\x7f";
const char kEnter[] = "\n";
const char kTab[] = "\t";
const char kEAcute[] = "\xc3\xa9";  // two bytes in UTF-8
// The default button's message code. Finding it among the window's codes means that an Enter got
// through to the button.
const uint32 kPressed = 'OkBt';

// One key press: the UTF-8 bytes of its character, more than one for kEAcute, and the modifier
// keys held with it.
struct Key {
	const char* bytes;
	uint32 modifiers = 0;
};

// Keeps a copy of every key-down that gets past the field's own filter.
class KeyRecorder : public BMessageFilter {
public:
	KeyRecorder() : BMessageFilter(B_KEY_DOWN) {}
	filter_result Filter(BMessage* message, BHandler**) override
	{
		seen.push_back(*message);
		// Passing the message on makes the recorder a mere observer: the text view handles the key
		// as it would without it.
		return B_DISPATCH_MESSAGE;
	}
	std::vector<BMessage> seen;
};

// Joins the "byte" items of a key-down, one item for each UTF-8 byte, until the next index is not
// found. A message without such items gives an empty string.
std::string
bytesOf(const BMessage& message)
{
	std::string bytes;
	int8 byte;
	for (int32 i = 0; message.FindInt8("byte", i, &byte) == B_OK; i++)
		bytes += (char)byte;
	return bytes;
}

// Puts the password field beside a plain text control and a default button. The plain control is
// somewhere for the focus to go, and the button shows whether Enter leaks out of the field. Tests
// act through the window's layer and read the results back under the window's lock.
class PassControlTest : public ControlsTest {
protected:
	void SetUp() override
	{
		ControlsTest::SetUp();
		field = new PassControl(BRect(10, 10, 190, 30), "", "Password", "", new BMessage('Pswd'));
		other =
			new BTextControl(BRect(10, 40, 190, 60), "other", "Command", "", new BMessage('Cmnd'));
		BButton* ok = new BButton(BRect(10, 80, 80, 100), "ok", "Ok", new BMessage(kPressed));
		panel->AddChild(field);
		panel->AddChild(other);
		panel->AddChild(ok);
		ok->MakeDefault(true);
		recorder = new KeyRecorder;
		field->TextView()->AddFilter(recorder);
		Start();
		FocusOn(field);
	}

	void TearDown() override
	{
		{
			BAutolock lock(window);
			// The recorder leaves the view before it is deleted, or the view would keep a dangling
			// filter. The lock keeps the window's thread from walking the filter list meanwhile.
			field->TextView()->RemoveFilter(recorder);
		}
		delete recorder;
		ControlsTest::TearDown();
	}

	void FocusOn(BTextControl* control)
	{
		BAutolock lock(window);
		control->MakeFocus(true);
	}

	void Press(const std::vector<Key>& keys)
	{
		for (const Key& key : keys)
			layer->Key(key.bytes, key.modifiers);
		// The keys are handled in the window's thread, so the texts may be read only after the
		// sync. A failed assertion here ends this helper, not the test that called it.
		ASSERT_TRUE(layer->Sync());
	}

	void Type(const char* text)
	{
		layer->Type(text);
		ASSERT_TRUE(layer->Sync());
	}

	void Select(int32 start, int32 end)
	{
		BAutolock lock(window);
		field->TextView()->Select(start, end);
	}

	// Returns a copy made while the lock is held, because the view's own buffer may change once
	// the window runs on.
	std::string Visible()
	{
		BAutolock lock(window);
		return field->TextView()->Text();
	}
	std::string Actual()
	{
		BAutolock lock(window);
		return field->actualText();
	}
	// Offsets count the shown stars, not the bytes of the real text: behind "p\xc3\xa9" the caret
	// is at 2, not 3.
	std::pair<int32, int32> Selection()
	{
		BAutolock lock(window);
		int32 start, end;
		field->TextView()->GetSelection(&start, &end);
		return {start, end};
	}

	// The field's text area as drawn now, without the focus mark and caret.
	std::vector<rgb_color> FieldPixels()
	{
		// The focus stays on the other control afterwards, so a test that goes on typing into the
		// field must call FocusOn(field) first.
		FocusOn(other);
		EXPECT_TRUE(layer->Sync());
		BRect area = FrameInWindow(field->TextView());
		std::vector<rgb_color> pixels;
		for (int y = (int)area.top; y <= (int)area.bottom; y++) {
			for (int x = (int)area.left; x <= (int)area.right; x++)
				pixels.push_back(layer->PixelAt(x, y));
		}
		return pixels;
	}

	// What the field would show with that visible text (past the mask).
	std::vector<rgb_color> PixelsShowing(const char* visible)
	{
		{
			BAutolock lock(window);
			// The qualified call goes round PassControl's own SetText, so the text is drawn as
			// given, without stars. The field's contents are overwritten, so take any picture of
			// its earlier state first.
			field->BTextControl::SetText(visible);
		}
		return FieldPixels();
	}

	// Pixels that differ as ink from paper, not by a tint.
	static int DifferentPixels(const std::vector<rgb_color>& a, const std::vector<rgb_color>& b)
	{
		int count = 0;
		for (size_t i = 0; i < a.size() && i < b.size(); i++) {
			// Adds up the differences of the three channels. 32 in each makes 96 and is not yet
			// counted, while black against white makes 765.
			if (std::abs(a[i].red - b[i].red) + std::abs(a[i].green - b[i].green)
					+ std::abs(a[i].blue - b[i].blue)
				> 96)
				count++;
		}
		return count;
	}

	PassControl* field = nullptr;
	BTextControl* other = nullptr;
	KeyRecorder* recorder = nullptr;
};

// Keys on a field that starts with typed text and a selection.
struct KeyCase {
	const char* name;
	const char* typed;
	int32 selStart, selEnd;  // -1: where typing left it
	std::vector<Key> keys;
	const char* wantVisible;
	const char* wantActual;
};

class PassControlKeys : public PassControlTest, public testing::WithParamInterface<KeyCase> {};

// Besides the two expected texts, each case checks that they have equally many characters and that
// no key reached the default button.
TEST_P(PassControlKeys, KeepVisibleAndRealTextInStep)
{
	const KeyCase& c = GetParam();
	Type(c.typed);
	if (c.selStart >= 0)
		Select(c.selStart, c.selEnd);
	Press(c.keys);
	EXPECT_EQ(Visible(), c.wantVisible);
	EXPECT_EQ(Actual(), c.wantActual);
	// A star is one byte, so size() counts the stars, while CountChars() counts characters:
	// "a\xc3\xa9" is three bytes but two characters, to match "**".
	EXPECT_EQ(BString(Actual().c_str()).CountChars(), (int32)Visible().size());
	EXPECT_EQ(window->TakeCodes(), std::vector<uint32>{}) << "the default button was pressed";
}

// In the case of a Backspace after a two-byte character, the caret at 2 stands behind the second
// star, which is byte 3 of the real text. Both bytes before it must go, leaving "ab". The literals
// are split before the "b" because it is a hex digit and would otherwise be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(Table, PassControlKeys,
	testing::Values(KeyCase{"Typing", "", -1, -1, {{"a"}, {"b"}, {"c"}}, "***", "abc"},
		KeyCase{"BackspaceAtTheEnd", "abc", -1, -1, {{kBackspace}}, "**", "ab"},
		KeyCase{"BackspaceOverTwoSelected", "abc", 0, 2, {{kBackspace}}, "*", "c"},
		KeyCase{"BackspaceOverTheLastTwoSelected", "abc", 1, 3, {{kBackspace}}, "*", "a"},
		KeyCase{"BackspaceWithTheCaretAtTheStart", "abc", 0, 0, {{kBackspace}}, "***", "abc"},
		KeyCase{"BackspaceWithTheCaretInTheMiddle", "abc", 2, 2, {{kBackspace}}, "**", "ac"},
		KeyCase{"BackspaceInAnEmptyField", "", -1, -1, {{kBackspace}}, "", ""},
		KeyCase{"TypingWithTheCaretInTheMiddle", "abc", 1, 1, {{"d"}}, "****", "adbc"},
		KeyCase{"TypingOverASelectionInTheMiddle", "abcd", 1, 3, {{"x"}}, "***", "axd"},
		KeyCase{"TypingOverEverything", "abc", 0, 3, {{"x"}, {"y"}}, "**", "xy"},
		KeyCase{"ATwoByteCharacterInTheMiddle", "ab", 1, 1, {{kEAcute}}, "***",
			"a\xc3\xa9"
			"b"},
		KeyCase{"BackspaceAfterATwoByteCharacterInTheMiddle",
			"a\xc3\xa9"
			"b",
			2, 2, {{kBackspace}}, "**", "ab"},
		KeyCase{"EnterIsDropped", "ab", -1, -1, {{kEnter}}, "**", "ab"},
		KeyCase{"DeleteIsDropped", "ab", 0, 0, {{kDelete}}, "**", "ab"},
		KeyCase{"ATwoByteCharacterIsOneStar", "a", -1, -1, {{kEAcute}}, "**", "a\xc3\xa9"},
		KeyCase{"BackspaceTakesAWholeTwoByteCharacter", "a\xc3\xa9", -1, -1, {{kBackspace}}, "*",
			"a"},
		KeyCase{"CommandKeysPassUnchanged", "abc", 0, 0,
			{{"a", B_COMMAND_KEY}, {"c", B_COMMAND_KEY}}, "***", "abc"}),
	[](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(PassControlTest, TheTextViewSeesOnlyStarsAndCommandKeysAsTheyCame)
{
	Type("p");
	Press({{kEAcute}, {"c", B_COMMAND_KEY}, {kEnter}});
	// Four keys went in after the focus was set, and three are recorded: two stars and the command
	// key.
	ASSERT_EQ(recorder->seen.size(), 3u) << "Enter must not reach the text view";
	EXPECT_EQ(bytesOf(recorder->seen[0]), "*");
	EXPECT_EQ(bytesOf(recorder->seen[1]), "*");
	// A command key keeps its own byte and its modifier. Were it turned into a star, the text view
	// could not recognise the shortcut.
	EXPECT_EQ(bytesOf(recorder->seen[2]), "c");
	EXPECT_EQ(recorder->seen[2].FindInt32("modifiers") & B_COMMAND_KEY, (int32)B_COMMAND_KEY);
	EXPECT_EQ(Actual(), "p\xc3\xa9");
	// Ctrl+A and Ctrl+C copy what the field shows, never the password.
	Press({{"a", B_COMMAND_KEY}, {"c", B_COMMAND_KEY}});
	// Two stars for the three bytes typed: the clipboard shows neither the characters nor the byte
	// length.
	EXPECT_EQ(HeadlessBackend::Get()->Clipboard(), "**");
}

TEST_F(PassControlTest, EnterInAnotherFieldPressesTheDefaultButton)
{
	// The check that the table's cases can see a press of the default button.
	FocusOn(other);
	Press({{kEnter}});
	EXPECT_EQ(window->TakeCodes(), std::vector<uint32>{kPressed});
}

// Tab neither becomes a star nor enters the real text; it only moves the focus.
TEST_F(PassControlTest, TabMovesTheFocusOn)
{
	Type("ab");
	Press({{kTab}});
	EXPECT_EQ(Focus(), other->TextView());
	EXPECT_EQ(Visible(), "**");
	EXPECT_EQ(Actual(), "ab");
}

TEST_F(PassControlTest, SetTextReplacesBothTexts)
{
	Type("old");
	BAutolock lock(window);
	// The call through the base class must still reach PassControl's override, or the real text
	// would keep "old" and the field would show "xyz". NULL empties both texts.
	BTextControl* asTextControl = field;
	asTextControl->SetText("xyz");
	EXPECT_STREQ(field->actualText(), "xyz");
	EXPECT_STREQ(field->Text(), "***");
	asTextControl->SetText(NULL);
	EXPECT_STREQ(field->actualText(), "");
	EXPECT_STREQ(field->Text(), "");
	field->SetText("p\xc3\xa9");
	EXPECT_STREQ(field->Text(), "**");
}

// Pastes over a field that starts with typed text and a selection.
struct PasteCase {
	const char* name;
	const char* typed;
	int32 selStart, selEnd;
	const char* clipboard;
	const char* wantVisible;
	const char* wantActual;
	std::pair<int32, int32> wantSelection;
};

// Preparation and check are shared, so the shortcut and the message are held to the same table.
class PassControlPaste : public PassControlTest, public testing::WithParamInterface<PasteCase> {
protected:
	void Prepare()
	{
		const PasteCase& c = GetParam();
		Type(c.typed);
		if (c.selStart >= 0)
			Select(c.selStart, c.selEnd);
		HeadlessBackend::Get()->SetClipboard(c.clipboard);
	}
	void Check()
	{
		const PasteCase& c = GetParam();
		EXPECT_EQ(Visible(), c.wantVisible);
		EXPECT_EQ(Actual(), c.wantActual);
		EXPECT_EQ(Selection(), c.wantSelection);
	}
};

TEST_P(PassControlPaste, CtrlV)
{
	Prepare();
	Press({{"v", B_COMMAND_KEY}});
	Check();
}

TEST_P(PassControlPaste, PasteMessage)
{
	Prepare();
	// Sent straight to the text view, as a menu would do it, so no key-down is involved. Posting
	// returns at once, and the sync waits for the paste.
	window->PostMessage(B_PASTE, field->TextView());
	ASSERT_TRUE(layer->Sync());
	Check();
}

// Pasting "p\xc3\xa9\xc3\xa9" brings in five bytes but gives three stars and the caret at 3. An
// empty clipboard still removes the selection, so "abc" with 0 to 3 selected ends up empty.
INSTANTIATE_TEST_SUITE_P(Table, PassControlPaste,
	testing::Values(PasteCase{"IntoAnEmptyField", "", -1, -1, "s3cret", "******", "s3cret", {6, 6}},
		PasteCase{"AtTheCaretInTheMiddle", "ab", 1, 1, "xy", "****", "axyb", {3, 3}},
		PasteCase{"OverASelectionAtTheStart", "abc", 0, 2, "xy", "***", "xyc", {2, 2}},
		PasteCase{"OverASelection", "abc", 1, 3, "xy", "***", "axy", {3, 3}},
		PasteCase{"TwoByteCharacters", "", -1, -1, "p\xc3\xa9\xc3\xa9", "***", "p\xc3\xa9\xc3\xa9",
			{3, 3}},
		PasteCase{"NothingOverASelection", "abc", 0, 3, "", "", "", {0, 0}}),
	[](const testing::TestParamInfo<PasteCase>& info) { return info.param.name; });

// A cut takes the selected stars to the clipboard and the characters at
// the same places out of the real text: what is left shows and is kept
// alike.
struct CutCase {
	const char* name;
	const char* typed;
	int32 selStart, selEnd;
	const char* wantVisible;
	const char* wantActual;
	const char* wantClipboard;
};

class PassControlCut : public PassControlTest, public testing::WithParamInterface<CutCase> {
protected:
	void Prepare()
	{
		const CutCase& c = GetParam();
		// A known value on the clipboard shows whether the cut wrote to it. With nothing selected
		// it must still be "before".
		HeadlessBackend::Get()->SetClipboard("before");
		Type(c.typed);
		Select(c.selStart, c.selEnd);
	}
	void Check()
	{
		const CutCase& c = GetParam();
		EXPECT_EQ(Visible(), c.wantVisible);
		EXPECT_EQ(Actual(), c.wantActual);
		EXPECT_EQ(HeadlessBackend::Get()->Clipboard(), c.wantClipboard);
	}
};

TEST_P(PassControlCut, CtrlX)
{
	Prepare();
	Press({{"x", B_COMMAND_KEY}});
	Check();
}

TEST_P(PassControlCut, CutMessage)
{
	Prepare();
	window->PostMessage(B_CUT, field->TextView());
	ASSERT_TRUE(layer->Sync());
	Check();
}

// With 1 to 3 of "abc" selected, the real text keeps "a" and the clipboard gets "**", the stars
// and not "bc".
INSTANTIATE_TEST_SUITE_P(Table, PassControlCut,
	testing::Values(CutCase{"Everything", "abc", 0, 3, "", "", "***"},
		CutCase{"PartOfIt", "abc", 1, 3, "*", "a", "**"},
		CutCase{"TheStart", "abc", 0, 1, "**", "bc", "*"},
		CutCase{"NothingSelected", "abc", 3, 3, "***", "abc", "before"}),
	[](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST_F(PassControlTest, APasteNeverShowsItsTextInThePixels)
{
	HeadlessBackend::Get()->SetClipboard("Wm8Qk");
	Press({{"v", B_COMMAND_KEY}});
	ASSERT_EQ(Visible(), "*****");
	// The picture of the paste comes first, since PixelsShowing replaces what the field holds. All
	// three are taken the same way, with the focus elsewhere.
	std::vector<rgb_color> shown = FieldPixels();
	std::vector<rgb_color> clear = PixelsShowing("Wm8Qk");
	std::vector<rgb_color> stars = PixelsShowing("*****");
	// First proves that the comparison can tell the two apart; without that, the small difference
	// expected next would mean nothing.
	EXPECT_GT(DifferentPixels(clear, stars), 20) << "the clear text and the stars look alike";
	EXPECT_LT(DifferentPixels(shown, stars), 5);
	EXPECT_GT(DifferentPixels(shown, clear), 20);
}

TEST_F(PassControlTest, APlainTextViewStillPastes)
{
	// The paste request passes the filters of the view it is for only.
	HeadlessBackend::Get()->SetClipboard("mail.example.org");
	FocusOn(other);
	Press({{"v", B_COMMAND_KEY}});
	// Locked only after Press has synced: the window's thread needs this lock to handle the keys,
	// so holding it earlier would stall the sync.
	BAutolock lock(window);
	EXPECT_STREQ(other->Text(), "mail.example.org");
}

}  // namespace
