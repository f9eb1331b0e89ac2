// Editing in a BTextView as a user does it: keys, the mouse and the
// clipboard, through a real window on the headless display.
#include "ControlsWindow.h"

#include <MessageFilter.h>
#include <TextView.h>
#include <headless/HeadlessBackend.h>

#include <string>

using namespace pelk::test;

namespace {

// The keys arrive as the bytes they produce, so the arrows and the editing keys are control
// characters. They are strings because one key can give several bytes, as an accented letter does.
const char kLeft[] = "\x1c";
const char kRight[] = "\x1d";
const char kBackspace[] = "\x08";
const char kDelete[] = "\x7f";
const char kHome[] = "\x01";
const char kEnd[] = "\x04";
const char kEnter[] = "\n";

struct Key {
	const char* bytes;
	uint32 modifiers;
};

// All positions are byte offsets and not characters: "h", a two-byte letter and a three-byte sign
// end at 1 + 2 + 3 = 6. Equal start and end mean a caret without a selection.
struct EditCase {
	const char* name;
	const char* text;
	int32 selStart, selEnd;
	std::vector<Key> keys;
	const char* wantText;
	int32 wantStart, wantEnd;
	// The default sets no practical limit, so only the rows about the limit need to give one.
	int32 maxBytes = INT32_MAX;
};

class TextEditingTest : public ControlsTest {
protected:
	// Unlike the other fixtures this one calls Start() itself, as all its tests need the window
	// shown and the text view focused. A test must not call it again.
	void SetUp() override
	{
		ControlsTest::SetUp();
		textView = new BTextView(BRect(10, 10, 200, 30), "text", BRect(0, 0, 190, 20),
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
		panel->AddChild(textView);
		Start();
		BAutolock lock(window);
		textView->MakeFocus(true);
	}

	// The selection comes second, because SetText() puts the caret back to the start.
	void SetUpText(const char* text, int32 start, int32 end)
	{
		BAutolock lock(window);
		textView->SetText(text);
		textView->Select(start, end);
	}

	std::string Text()
	{
		BAutolock lock(window);
		return textView->Text();
	}

	std::pair<int32, int32> Selection()
	{
		BAutolock lock(window);
		int32 start, end;
		textView->GetSelection(&start, &end);
		return {start, end};
	}

	// The point 4 below the top of the line lies inside it and not on its edge. It follows the
	// scroll position, so it must be asked for after the text is set.
	BPoint PointOf(int32 offset)
	{
		BAutolock lock(window);
		BPoint point = textView->PointAt(offset);
		return textView->ConvertToWindow(point + BPoint(0, 4));
	}

	BTextView* textView = nullptr;
};

// Short names keep the rows of the table on one line. What the table calls Ctrl is the system's
// command key.
const uint32 kShift = B_SHIFT_KEY;
const uint32 kCtrl = B_COMMAND_KEY;

// One case a line.
// clang-format off
const EditCase kEditCases[] = {
	{"TypingAscii", "", 0, 0, {{"a", 0}, {"b", 0}, {"c", 0}}, "abc", 3, 3},
	{"TypingUtf8", "", 0, 0, {{"h", 0}, {"\xc3\xa9", 0}, {"\xe2\x82\xac", 0}}, "h\xc3\xa9\xe2\x82\xac", 6, 6},
	{"TypingInTheMiddle", "ac", 1, 1, {{"b", 0}}, "abc", 2, 2},
	{"TypingReplacesTheSelection", "hello", 0, 5, {{"x", 0}}, "x", 1, 1},
	{"BackspaceTakesAWholeCharacter", "a\xc3\xa9", 3, 3, {{kBackspace, 0}}, "a", 1, 1},
	{"BackspaceDeletesTheSelection", "hello", 1, 4, {{kBackspace, 0}}, "ho", 1, 1},
	{"BackspaceAtTheStartDoesNothing", "ab", 0, 0, {{kBackspace, 0}}, "ab", 0, 0},
	{"DeleteTakesTheNextCharacter", "a\xc3\xa9" "b", 1, 1, {{kDelete, 0}}, "ab", 1, 1},
	{"DeleteDeletesTheSelection", "hello", 0, 2, {{kDelete, 0}}, "llo", 0, 0},
	{"DeleteAtTheEndDoesNothing", "ab", 2, 2, {{kDelete, 0}}, "ab", 2, 2},
	{"LeftStepsOverMultibyteCharacters", "a\xe2\x82\xac" "b", 5, 5, {{kLeft, 0}, {kLeft, 0}}, "a\xe2\x82\xac" "b", 1, 1},
	{"RightStepsOverMultibyteCharacters", "\xe2\x82\xac\xe2\x82\xac", 0, 0, {{kRight, 0}}, "\xe2\x82\xac\xe2\x82\xac", 3, 3},
	{"LeftStopsAtTheStart", "ab", 0, 0, {{kLeft, 0}}, "ab", 0, 0},
	{"LeftCollapsesASelectionToItsStart", "hello", 1, 4, {{kLeft, 0}}, "hello", 1, 1},
	{"RightCollapsesASelectionToItsEnd", "hello", 1, 4, {{kRight, 0}}, "hello", 4, 4},
	{"EndGoesToTheEnd", "hello", 2, 2, {{kEnd, 0}}, "hello", 5, 5},
	{"HomeGoesToTheStart", "hello", 2, 2, {{kHome, 0}}, "hello", 0, 0},
	{"ShiftLeftSelects", "hello", 5, 5, {{kLeft, kShift}, {kLeft, kShift}}, "hello", 3, 5},
	{"ShiftRightThenShiftLeftShrinks", "hello", 1, 1, {{kRight, kShift}, {kRight, kShift}, {kLeft, kShift}}, "hello", 1, 2},
	{"ShiftHomeSelectsToTheStart", "h\xc3\xa9llo", 3, 3, {{kHome, kShift}}, "h\xc3\xa9llo", 0, 3},
	{"ShiftEndSelectsToTheEnd", "hello", 2, 2, {{kEnd, kShift}}, "hello", 2, 5},
	{"CtrlASelectsAll", "hello", 2, 2, {{"a", kCtrl}}, "hello", 0, 5},
	{"CtrlDoesNotType", "hello", 5, 5, {{"q", kCtrl}}, "hello", 5, 5},
	{"EnterIsNoText", "ab", 2, 2, {{kEnter, 0}}, "ab", 2, 2},
	{"MaxBytesDropsWhatDoesNotFit", "", 0, 0, {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}, "abc", 3, 3, 3},
	{"MaxBytesKeepsWholeCharacters", "ab", 2, 2, {{"\xe2\x82\xac", 0}, {"c", 0}}, "abc", 3, 3, 3},
};
// clang-format on

class TextEditingCaseTest : public TextEditingTest, public testing::WithParamInterface<EditCase> {};

// The order is text and selection first, then the limit, then the keys. With "ab" and a limit of
// 3, the three-byte sign would make 5 and is dropped whole, and the "c" after it still fits.
TEST_P(TextEditingCaseTest, KeysEditTheText)
{
	const EditCase& c = GetParam();
	SetUpText(c.text, c.selStart, c.selEnd);
	{
		BAutolock lock(window);
		textView->SetMaxBytes(c.maxBytes);
	}
	// The lock is released by now, so that the window's thread can take the keys.
	for (const Key& key : c.keys)
		layer->Key(key.bytes, key.modifiers);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Text(), c.wantText);
	EXPECT_EQ(Selection(), std::make_pair(c.wantStart, c.wantEnd));
}

INSTANTIATE_TEST_SUITE_P(Keys, TextEditingCaseTest, testing::ValuesIn(kEditCases),
	[](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(TextEditingTest, CopyAndPasteGoThroughTheClipboard)
{
	SetUpText("hello", 0, 5);
	layer->Key("c", kCtrl);
	// End drops the selection and puts the caret at 5. Without it, the paste would replace "hello"
	// by itself and the text would not change.
	layer->Key(kEnd);
	layer->Key("v", kCtrl);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Text(), "hellohello");
	EXPECT_EQ(HeadlessBackend::Get()->Clipboard(), "hello");
}

TEST_F(TextEditingTest, CutTakesTheSelectionToTheClipboard)
{
	SetUpText("hello", 1, 3);
	layer->Key("x", kCtrl);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Text(), "hlo");
	// The caret is left where the cut text began.
	EXPECT_EQ(Selection(), std::make_pair(1, 1));
	EXPECT_EQ(HeadlessBackend::Get()->Clipboard(), "el");
}

TEST_F(TextEditingTest, PasteReplacesTheSelectionWithTheDesktopsText)
{
	// Set directly in the display's backend, as if another program had put the text there.
	HeadlessBackend::Get()->SetClipboard("one\ntwo");
	SetUpText("hello", 1, 4);
	layer->Key("v", kCtrl);
	ASSERT_TRUE(layer->Sync());
	// One line: the line break becomes a blank.
	EXPECT_EQ(Text(), "hone twoo");
	// "h", the 7 bytes of "one two" and "o" remain, so the caret after the pasted part is at 1 + 7
	// = 8.
	EXPECT_EQ(Selection(), std::make_pair(8, 8));
}

TEST_F(TextEditingTest, AClickPutsTheCaretAtTheNearestBoundary)
{
	SetUpText("h\xc3\xa9llo world", 0, 0);
	// The second letter takes two bytes, so offset 6 is the boundary after the first word. The
	// click one pixel to its right is still nearest to that boundary.
	BPoint where = PointOf(6);
	layer->Click(where + BPoint(1, 0));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Selection(), std::make_pair(6, 6));
}

TEST_F(TextEditingTest, DraggingSelects)
{
	SetUpText("hello world", 0, 0);
	layer->MouseDown(PointOf(2));
	// The move names the pressed button, which makes it a drag and not a mere passing over the
	// text.
	layer->MouseMove(PointOf(8), B_PRIMARY_MOUSE_BUTTON);
	layer->MouseUp(PointOf(8));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Selection(), std::make_pair(2, 8));
}

TEST_F(TextEditingTest, ShiftClickExtendsFromTheCaret)
{
	SetUpText("hello world", 3, 3);
	// The event is put together by hand so that it carries the Shift key. The caret at 3 stays as
	// the fixed end and the click gives the other one.
	DisplayEvent down;
	down.type = DisplayEvent::kMouseDown;
	down.where = PointOf(9);
	down.buttons = B_PRIMARY_MOUSE_BUTTON;
	down.modifiers = B_SHIFT_KEY;
	layer->Inject(down);
	layer->MouseUp(PointOf(9));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Selection(), std::make_pair(3, 9));
}

TEST_F(TextEditingTest, TheCaretStaysVisibleInALongText)
{
	// 200 letters are far wider than the view's 190 pixels, so the text has to scroll.
	std::string text(200, 'w');
	SetUpText(text.c_str(), 0, 0);
	layer->Key(kEnd);
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(window);
	BPoint caret = textView->PointAt(textView->TextLength());
	EXPECT_LE(caret.x, textView->Bounds().right);
	// The lower bound catches scrolling too far, which would leave the caret visible but with much
	// of the field empty.
	EXPECT_GE(caret.x, textView->Bounds().right - 20);
	EXPECT_LT(textView->PointAt(0).x, 0) << "the start has scrolled out";
}

// Scrolled and left, a field shows its start again (no cut glyph at its
// left edge); back in it, the caret is where it was and comes into view.
TEST_F(TextEditingTest, AFieldThatLosesTheFocusScrollsBackToItsStart)
{
	std::string text(200, 'w');
	SetUpText(text.c_str(), 0, 0);
	layer->Key(kEnd);
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		ASSERT_LT(textView->PointAt(0).x, 0);
		// Changing the focus acts at once in this thread, so the checks follow without a Sync().
		textView->MakeFocus(false);
		EXPECT_GE(textView->PointAt(0).x, 0) << "the start shows";
		// Selection() locks the window a second time, which works because the same thread may nest
		// its locks.
		EXPECT_EQ(Selection(), std::make_pair(200, 200));
		textView->MakeFocus(true);
	}
	// Typing at the remembered caret appends the 201st letter and scrolls the end into view again.
	layer->Key("w");
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(window);
	EXPECT_EQ(textView->TextLength(), 201);
	EXPECT_LE(textView->PointAt(201).x, textView->Bounds().right);
	EXPECT_LT(textView->PointAt(0).x, 0);
}

TEST_F(TextEditingTest, SetTextReplacesTheTextAndPutsTheCaretAtTheStart)
{
	// The caret starts at the end, so finding it at 0 later is the work of SetText().
	SetUpText("old", 3, 3);
	BAutolock lock(window);
	textView->SetText("new text");
	EXPECT_STREQ(textView->Text(), "new text");
	EXPECT_EQ(textView->TextLength(), 8);
	int32 start, end;
	textView->GetSelection(&start, &end);
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 0);
	// A null text counts as an empty one.
	textView->SetText(NULL);
	EXPECT_STREQ(textView->Text(), "");
}

TEST_F(TextEditingTest, InsertAndDeleteWorkOnTheSelection)
{
	SetUpText("hello", 1, 3);
	BAutolock lock(window);
	textView->Insert("XY");
	// Insert() puts its text at the start of the selection and keeps the selected "el", while
	// typing would replace it.
	EXPECT_STREQ(textView->Text(), "hXYello");
	textView->Select(0, 3);
	textView->Delete();
	EXPECT_STREQ(textView->Text(), "ello");
	// The end is cut to the length of the text: of "ello", everything from 1 on goes.
	textView->Delete(1, 99);
	EXPECT_STREQ(textView->Text(), "e");
}

TEST_F(TextEditingTest, ANotEditableViewIgnoresTyping)
{
	// With the caret at the end, both the letter and the backspace would change the text if the
	// view took them.
	SetUpText("keep", 4, 4);
	{
		BAutolock lock(window);
		textView->MakeEditable(false);
	}
	layer->Type("x");
	layer->Key(kBackspace);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Text(), "keep");
}

// A filter on the text view records what the text was when it saw the key,
// then acts as told.
class KeyFilter : public BMessageFilter {
public:
	// The four things a filter can do with a key: drop it, let it through, change its content, or
	// send it to another handler.
	enum Action { kSkip, kDispatch, kMask, kRetarget };

	KeyFilter(Action action, BTextView* view, BHandler* other)
		: BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN),
		  fAction(action),
		  fView(view),
		  fOther(other)
	{
	}

	// Called in the window's thread while the window is locked, so it can read the view's text
	// directly.
	filter_result Filter(BMessage* message, BHandler** target) override
	{
		seen.push_back(fView->Text());
		switch (fAction) {
			case kSkip: return B_SKIP_MESSAGE;
			case kDispatch: break;
			// The message is changed in place, and the text view then types the new byte. Only the
			// first byte is replaced, which is enough for the plain letters of the test.
			case kMask: message->ReplaceInt8("byte", 0, '*'); break;
			case kRetarget: *target = fOther; break;
		}
		return B_DISPATCH_MESSAGE;
	}

	// One entry for each key seen, holding the text from before that key had its effect.
	std::vector<std::string> seen;

private:
	Action fAction;
	BTextView* fView;
	BHandler* fOther;
};

// Records the keys that reach it.
class KeySink : public BView {
public:
	KeySink() : BView(BRect(0, 0, 9, 9), "sink", B_FOLLOW_NONE, 0) {}
	// The bytes are added by their count, not up to a terminating zero.
	void KeyDown(const char* bytes, int32 numBytes) override { keys.append(bytes, numBytes); }
	std::string keys;
};

struct FilterCase {
	const char* name;
	KeyFilter::Action action;
	const char* wantText;
	const char* wantSink;
};

class KeyFilterTest : public TextEditingTest, public testing::WithParamInterface<FilterCase> {};

// Each case types "ab" and compares both places where the keys can end up, the text view and the
// sink.
TEST_P(KeyFilterTest, TheFilterSeesEveryKeyBeforeTheTextView)
{
	const FilterCase& c = GetParam();
	KeySink* sink = new KeySink;
	KeyFilter* filter = new KeyFilter(c.action, textView, sink);
	{
		BAutolock lock(window);
		// The sink must be in the same window to be a possible target of the filter.
		panel->AddChild(sink);
		textView->AddFilter(filter);
	}
	layer->Type("ab");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Text(), c.wantText);
	BAutolock lock(window);
	EXPECT_EQ(sink->keys, c.wantSink);
	ASSERT_EQ(filter->seen.size(), 2u);
	// For a key let through, a filter running too late would already find "a" here.
	EXPECT_EQ(filter->seen[0], "") << "the filter ran after the text view";
}

// Only retargeted keys reach the sink; skipped ones reach neither view.
const FilterCase kFilterCases[] = {
	{"Skip", KeyFilter::kSkip, "", ""},
	{"Dispatch", KeyFilter::kDispatch, "ab", ""},
	{"Rewrite", KeyFilter::kMask, "**", ""},
	{"Retarget", KeyFilter::kRetarget, "", "ab"},
};

INSTANTIATE_TEST_SUITE_P(Filters, KeyFilterTest, testing::ValuesIn(kFilterCases),
	[](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

}  // namespace
