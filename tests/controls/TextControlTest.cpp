// BTextControl in a window: its text, its divider and field, its messages,
// keyboard navigation and the default button.
#include "ControlsWindow.h"

#include <Button.h>
#include <MessageFilter.h>
#include <TextControl.h>
#include <TextView.h>

using namespace pelk::test;

namespace {

const uint32 kFirst = 'frst';
const uint32 kSecond = 'scnd';
const uint32 kChanged = 'chgd';
const uint32 kPressed = 'prsd';

class TextControlTest : public ControlsTest {
protected:
	// The order of adding is the order in which Tab visits the controls. One field starts empty
	// and the other with text, so tests can tell typed text from text that was there.
	void SetUp() override
	{
		ControlsTest::SetUp();
		first =
			new BTextControl(BRect(10, 10, 190, 30), "first", "Server", "", new BMessage(kFirst));
		second = new BTextControl(BRect(10, 40, 190, 60), "second", "Username", "start",
			new BMessage(kSecond));
		button = new BButton(BRect(10, 80, 80, 100), "button", "Ok", new BMessage(kPressed));
		panel->AddChild(first);
		panel->AddChild(second);
		panel->AddChild(button);
	}

	std::string TextOf(BTextControl* control)
	{
		BAutolock lock(window);
		return control->Text();
	}

	// The focus ends up on the text view inside the control, which is what Focus() then returns.
	void FocusFirst()
	{
		BAutolock lock(window);
		first->MakeFocus(true);
	}

	BTextControl* first = nullptr;
	BTextControl* second = nullptr;
	BButton* button = nullptr;
};

TEST_F(TextControlTest, SetTextAndTextGoThroughTheTextView)
{
	Start();
	BAutolock lock(window);
	EXPECT_STREQ(second->Text(), "start");
	first->SetText("mail.example.org");
	EXPECT_STREQ(first->Text(), "mail.example.org");
	EXPECT_STREQ(first->TextView()->Text(), "mail.example.org");
	EXPECT_EQ(first->TextView()->Parent(), first);
}

TEST_F(TextControlTest, TheFieldStartsAtTheDivider)
{
	Start();
	BAutolock lock(window);
	first->SetDivider(50);
	EXPECT_EQ(first->Divider(), 50);
	// The text view's frame is in the control's coordinates, where the control is 180 wide. The
	// field must start within 6 of the divider and end within 6 of the right edge.
	BRect field = first->TextView()->Frame();
	EXPECT_GT(field.left, 50);
	EXPECT_LT(field.left, 56);
	EXPECT_GT(field.right, 180 - 6);
	EXPECT_LE(field.right, 180);
	first->SetDivider(80);
	EXPECT_GT(first->TextView()->Frame().left, 80);
}

TEST_F(TextControlTest, ALowFrameGrowsToTheFontKeepingPositionAndWidth)
{
	// Only 10 high, too low for a line of text. The control has to grow downwards, as left, top
	// and right are checked to stay.
	BTextControl* low = new BTextControl(BRect(5, 120, 185, 130), "low", "Server", "", NULL);
	panel->AddChild(low);
	Start();
	BAutolock lock(window);
	BRect frame = low->Frame();
	EXPECT_EQ(frame.left, 5);
	EXPECT_EQ(frame.top, 120);
	EXPECT_EQ(frame.right, 185);
	EXPECT_GT(frame.Height(), 10);
	font_height height;
	low->GetFontHeight(&height);
	// Height() is bottom minus top, one less than the rows of pixels covered, hence the + 1.
	EXPECT_GE(low->TextView()->Bounds().Height() + 1, height.ascent + height.descent);
	// A frame that is high enough stays as it is.
	EXPECT_EQ(second->Frame().Height(), 20);
}

TEST_F(TextControlTest, EnterSendsTheMessageOnlyAfterAChange)
{
	Start();
	FocusFirst();
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	// This also empties the record, so the messages taken below come from the typing alone.
	EXPECT_TRUE(window->TakeCodes().empty());

	layer->Type("pop");
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	std::vector<BMessage> got = window->Take();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, kFirst);
	void* source = nullptr;
	EXPECT_EQ(got[0].FindPointer("source", &source), B_OK);
	// The source is compared as a BView address, because the pointer in the message has lost its
	// type.
	EXPECT_EQ(source, static_cast<BView*>(first));
	EXPECT_EQ(TextOf(first), "pop");
}

TEST_F(TextControlTest, LeavingTheFieldAfterAChangeSendsTheMessage)
{
	Start();
	FocusFirst();
	layer->Type("x");
	// Tab moves the focus to the second field, and it is the leaving that sends the message here,
	// without any Enter.
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(window->TakeCodes(), std::vector<uint32>{kFirst});
	// Leaving again without a change sends nothing.
	layer->Key("\t", B_SHIFT_KEY);
	// Shift+Tab went back into the first field and this Tab leaves it again with "x" unchanged.
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(window->TakeCodes().empty());
}

TEST_F(TextControlTest, EveryChangeSendsTheModificationMessage)
{
	{
		BAutolock lock(window);
		first->SetModificationMessage(new BMessage(kChanged));
	}
	Start();
	FocusFirst();
	layer->Type("ab");
	layer->Key("\x08");
	ASSERT_TRUE(layer->Sync());
	// One message for each of "a", "b" and the backspace.
	EXPECT_EQ(window->TakeCodes(), (std::vector<uint32>{kChanged, kChanged, kChanged}));
	// Setting the text is no change by the user.
	{
		BAutolock lock(window);
		// Done by the program and under the lock; no key goes through the window, and no message
		// may come of it.
		first->SetText("set");
	}
	EXPECT_TRUE(window->TakeCodes().empty());
}

TEST_F(TextControlTest, TabMovesTheFocusToTheNextNavigableControl)
{
	Start();
	FocusFirst();
	EXPECT_EQ(Focus(), first->TextView());
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), second->TextView());
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	// A button takes the focus itself, while a text control hands it to its inner text view.
	EXPECT_EQ(Focus(), button);
	layer->Key("\t", B_SHIFT_KEY);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), second->TextView());
	// Coming in by the keyboard selects the whole text.
	BAutolock lock(window);
	int32 start, end;
	second->TextView()->GetSelection(&start, &end);
	EXPECT_EQ(start, 0);
	// 5 is the length of "start", the text the second field was created with.
	EXPECT_EQ(end, 5);
}

// Sends Tab to the text view's parent, the text control, as a password
// field's key filter does.
class TabToParent : public BMessageFilter {
public:
	TabToParent() : BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, B_KEY_DOWN) {}

	// Changing the target and still returning B_DISPATCH_MESSAGE sends the key on to the new
	// handler. The cast holds because the filter is attached to a text view, whose parent is the
	// control.
	filter_result Filter(BMessage* message, BHandler** target) override
	{
		if (message->FindInt8("byte") == B_TAB)
			*target = static_cast<BView*>(*target)->Parent();
		return B_DISPATCH_MESSAGE;
	}
};

TEST_F(TextControlTest, TabHandedToTheControlStillMovesTheFocus)
{
	{
		BAutolock lock(window);
		first->TextView()->AddFilter(new TabToParent);
	}
	Start();
	FocusFirst();
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), second->TextView());
	// If the text view had got the key as well, a tab character could have ended up in the text.
	EXPECT_EQ(TextOf(first), "") << "the text view never saw the Tab";
}

TEST_F(TextControlTest, EnterPressesTheDefaultButton)
{
	{
		BAutolock lock(window);
		button->MakeDefault(true);
	}
	Start();
	FocusFirst();
	layer->Type("host");
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	std::vector<BMessage> got = window->Take();
	// Exactly one message: Enter goes to the default button, and the field does not send its own
	// although its text has changed.
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, kPressed);
	void* source = nullptr;
	got[0].FindPointer("source", &source);
	EXPECT_EQ(source, static_cast<BView*>(button));
}

TEST_F(TextControlTest, AClickOnTheLabelFocusesTheField)
{
	Start();
	// 5 from the left edge and halfway down the 20 high control, which is on the label and well
	// left of the field.
	layer->Click(At(second, BPoint(5, 10)));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), second->TextView());
}

TEST_F(TextControlTest, ADisabledControlTakesNoInput)
{
	{
		BAutolock lock(window);
		first->SetEnabled(false);
	}
	Start();
	// Both ways in are tried: the click must not bring the focus, and the key must not reach the
	// text.
	layer->Click(Middle(first->TextView()));
	layer->Type("x");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(TextOf(first), "");
	EXPECT_NE(Focus(), first->TextView());
}

TEST_F(TextControlTest, TheFieldIsWhiteAndSunkenWithABlueMarkWhenFocused)
{
	Start();
	BRect field = FrameInWindow(first->TextView());
	// Near the right end and halfway down, where the empty field has no text or caret in the way.
	BPoint inside(field.right - 3, (field.top + field.bottom) / 2);
	expectColor(layer->PixelAt((int)inside.x, (int)inside.y), {255, 255, 255, 255});
	// The sunken edge: darker than the panel above and left, lighter below.
	rgb_color top = layer->PixelAt((int)inside.x, (int)field.top - 2);
	EXPECT_LT(top.red, 216);
	// The row directly above the field is the one that turns blue later. A grey has about equal
	// blue and red, so a small difference means no mark yet.
	rgb_color focusEdge = layer->PixelAt((int)inside.x, (int)field.top - 1);
	EXPECT_LT(focusEdge.blue - focusEdge.red, 50) << "no blue before the focus";

	FocusFirst();
	// The mark is drawn by the window's thread, so the pixels are read only after it has caught
	// up.
	ASSERT_TRUE(layer->Sync());
	rgb_color blue = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
	expectColor(layer->PixelAt((int)inside.x, (int)field.top - 1), blue);
	expectColor(layer->PixelAt((int)field.left - 2, (int)inside.y), blue);
}

}  // namespace
