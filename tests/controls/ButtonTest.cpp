// BButton and BRadioButton under the mouse and the keyboard, and how they look.
#include "ControlsWindow.h"

#include <Button.h>
#include <OS.h>
#include <RadioButton.h>

using namespace pelk::test;

namespace {

const uint32 kOk = 'OkBt';
const uint32 kCancel = 'Cncl';

// Puts two buttons in the panel but leaves Start() to each test, so that a test can first change
// their state and have it in the first drawing.
class ButtonTest : public ControlsTest {
protected:
	void SetUp() override
	{
		ControlsTest::SetUp();
		ok = new BButton(BRect(70, 120, 120, 140), "ok", "Ok", new BMessage(kOk));
		cancel = new BButton(BRect(133, 120, 195, 140), "cancel", "Cancel", new BMessage(kCancel));
		panel->AddChild(ok);
		panel->AddChild(cancel);
	}

	BButton* ok = nullptr;
	BButton* cancel = nullptr;
};

TEST_F(ButtonTest, AClickInvokesWithWhenAndSource)
{
	Start();
	// With the second reading after the click, this brackets the time the button must put in
	// "when".
	bigtime_t before = system_time();
	layer->Click(Middle(ok));
	ASSERT_TRUE(layer->Sync());
	std::vector<BMessage> got = window->Take();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, kOk);
	int64 when = 0;
	EXPECT_EQ(got[0].FindInt64("when", &when), B_OK);
	EXPECT_GE(when, before);
	EXPECT_LE(when, system_time());
	void* source = nullptr;
	EXPECT_EQ(got[0].FindPointer("source", &source), B_OK);
	// A BControl has more than one base class, so the address depends on the type pointed to. The
	// cast fixes which one is compared with the untyped pointer.
	EXPECT_EQ(source, static_cast<BView*>(ok));
}

// One press: the button goes down in the middle, the mouse moves through the points in order while
// held, and is let go at the release point.
struct PressCase {
	const char* name;
	std::vector<BPoint> moves;  // relative to the button's middle
	BPoint release;
	bool invoked;
};

class ButtonPressTest : public ButtonTest, public testing::WithParamInterface<PressCase> {};

TEST_P(ButtonPressTest, InvokesOnlyWhenReleasedInside)
{
	const PressCase& c = GetParam();
	Start();
	BPoint middle = Middle(ok);
	layer->MouseDown(middle);
	for (BPoint move : c.moves)
		layer->MouseMove(middle + move, B_PRIMARY_MOUSE_BUTTON);
	layer->MouseUp(middle + c.release);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(window->TakeCodes(), c.invoked ? std::vector<uint32>{kOk} : std::vector<uint32>{});
}

// The button is 50 wide and 20 high, so offsets beyond 25 across or 10 down are outside: (2, 1) is
// inside, (0, 60) is not. An offset of (80, 0) goes from x 95 to 175, which is within the Cancel
// button's 133 to 195. Only the place of release decides, not where the mouse went between.
const PressCase kPressCases[] = {
	{"ReleasedInside", {}, BPoint(0, 0), true},
	{"ReleasedOutside", {BPoint(100, 0)}, BPoint(100, 0), false},
	{"DraggedOutAndBack", {BPoint(0, 60), BPoint(2, 1)}, BPoint(2, 1), true},
	{"ReleasedOnAnotherButton", {BPoint(80, 0)}, BPoint(80, 0), false},
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Presses, ButtonPressTest, testing::ValuesIn(kPressCases),
	[](const testing::TestParamInfo<PressCase>& info) { return info.param.name; });

TEST_F(ButtonTest, ADisabledButtonIgnoresClicksAndKeys)
{
	{
		BAutolock lock(window);
		ok->SetEnabled(false);
		// As the default button it would be the target of Enter, so the key is a real trial of the
		// disabled state.
		ok->MakeDefault(true);
	}
	Start();
	layer->Click(Middle(ok));
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(window->TakeCodes().empty());
}

TEST_F(ButtonTest, SpaceAndEnterPressTheFocusedButton)
{
	Start();
	{
		BAutolock lock(window);
		cancel->MakeFocus(true);
	}
	// No button is the default here, so both keys can reach Cancel only through the focus.
	layer->Key(" ");
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(window->TakeCodes(), (std::vector<uint32>{kCancel, kCancel}));
}

TEST_F(ButtonTest, MakeDefaultBeforeAttachingCountsInTheWindow)
{
	BButton* later = new BButton(BRect(10, 10, 60, 30), "later", "Later", new BMessage('late'));
	// There is no window to tell yet; the button has to remember this and claim the place when it
	// is attached.
	later->MakeDefault(true);
	EXPECT_TRUE(later->IsDefault());
	{
		BAutolock lock(window);
		panel->AddChild(later);
		EXPECT_EQ(window->DefaultButton(), later);
		// A window has one default button, so the new one must also clear the flag of the old one.
		ok->MakeDefault(true);
		EXPECT_EQ(window->DefaultButton(), ok);
		EXPECT_FALSE(later->IsDefault());
		ok->MakeDefault(false);
		EXPECT_EQ(window->DefaultButton(), nullptr);
	}
	Start();
}

TEST_F(ButtonTest, TheDefaultButtonWearsAHeavierFrame)
{
	{
		BAutolock lock(window);
		ok->MakeDefault(true);
	}
	Start();
	BRect def = FrameInWindow(ok);
	BRect plain = FrameInWindow(cancel);
	// Sampled at half height, away from the corners.
	int defY = (int)((def.top + def.bottom) / 2);
	int plainY = (int)((plain.top + plain.bottom) / 2);
	// Both have a dark outer edge...
	EXPECT_LT(layer->PixelAt((int)def.left, defY).red, 128);
	EXPECT_LT(layer->PixelAt((int)plain.left, plainY).red, 128);
	// ...but only the default one is dark again just inside it, where the
	// plain one shows its light bevel.
	EXPECT_LT(layer->PixelAt((int)def.left + 1, defY).red, 128);
	// Brighter than the panel's 216, so this is the bevel and not the background.
	EXPECT_GT(layer->PixelAt((int)plain.left + 1, plainY).red, 216);
	// The label is drawn.
	EXPECT_GT(DarkPixels(plain.InsetByCopy(4, 4)), 10);
}

TEST_F(ButtonTest, SetValueAndSetLabelRedrawOnlyOnAChange)
{
	Start();
	int32 presents = layer->PresentCount();
	{
		BAutolock lock(window);
		// Both setters get what the button already holds, so nothing may be presented.
		ok->SetValue(ok->Value());
		ok->SetLabel("Ok");
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(layer->PresentCount(), presents);
	{
		BAutolock lock(window);
		ok->SetLabel("Go");
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_GT(layer->PresentCount(), presents);
}

class RadioButtonTest : public ControlsTest {
protected:
	void SetUp() override
	{
		ControlsTest::SetUp();
		// Radio buttons exclude each other among the children of one parent, so the pair gets a
		// view of its own.
		group = new BView(BRect(5, 110, 185, 140), "group", 0, 0);
		group->SetViewColor(216, 216, 216);
		pop3 = new BRadioButton(BRect(15, 0, 100, 20), "pop3", "POP3", new BMessage('POP3'));
		imap = new BRadioButton(BRect(105, 0, 180, 20), "imap", "IMAP", new BMessage('IMAP'));
		group->AddChild(pop3);
		group->AddChild(imap);
		panel->AddChild(group);
	}

	// Reads both under one lock, so the pair cannot be caught halfway through a change.
	std::pair<int32, int32> Values()
	{
		BAutolock lock(window);
		return {pop3->Value(), imap->Value()};
	}

	BView* group = nullptr;
	BRadioButton* pop3 = nullptr;
	BRadioButton* imap = nullptr;
};

TEST_F(RadioButtonTest, ChoosingOneClearsItsSiblings)
{
	{
		BAutolock lock(window);
		pop3->SetValue(B_CONTROL_ON);
	}
	Start();
	EXPECT_EQ(Values(), std::make_pair(1, 0));
	layer->Click(Middle(imap));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Values(), std::make_pair(0, 1));
	// Only the click sends a message: neither setting POP3 from code nor its being cleared by IMAP
	// adds a code.
	EXPECT_EQ(window->TakeCodes(), std::vector<uint32>{'IMAP'});
	{
		BAutolock lock(window);
		// Setting the value from code must clear the sibling just as a click does.
		pop3->SetValue(B_CONTROL_ON);
	}
	EXPECT_EQ(Values(), std::make_pair(1, 0));
}

TEST_F(RadioButtonTest, DisabledOnesCannotBeChanged)
{
	{
		BAutolock lock(window);
		// Chosen before being disabled, so the test starts from a known pair, (1, 0), that both
		// clicks must leave alone.
		pop3->SetValue(1);
		pop3->SetEnabled(false);
		imap->SetEnabled(false);
	}
	Start();
	layer->Click(Middle(imap));
	layer->Click(Middle(pop3));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Values(), std::make_pair(1, 0));
	EXPECT_TRUE(window->TakeCodes().empty());
}

TEST_F(RadioButtonTest, TheChosenOneShowsADot)
{
	{
		BAutolock lock(window);
		pop3->SetValue(1);
	}
	Start();
	BRect on = FrameInWindow(pop3);
	BRect off = FrameInWindow(imap);
	// The mark is a circle at the left, 12 pixels high, centred vertically.
	int onCentre = (int)((on.top + on.bottom + 1) / 2);
	// The added 1 rounds a half row up: rows 110 to 131 give 121, and 110 to 130 give 120.
	int offCentre = (int)((off.top + off.bottom + 1) / 2);
	// Six pixels in is the middle of the 12 pixel circle, where the dot is dark when chosen and
	// the white ground shows when not.
	EXPECT_LT(layer->PixelAt((int)on.left + 6, onCentre).red, 100);
	expectColor(layer->PixelAt((int)off.left + 6, offCentre), {255, 255, 255, 255});
}

}  // namespace
