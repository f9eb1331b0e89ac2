// BCheckBox under the mouse and the keyboard, and how it looks.
#include "ControlsWindow.h"

#include <CheckBox.h>

using namespace pelk::test;

namespace {

const uint32 kPreview = 'Prvw';
const uint32 kKeepNew = 'KpNw';

class CheckBoxTest : public ControlsTest {
protected:
	void SetUp() override
	{
		ControlsTest::SetUp();
		preview = new BCheckBox(BRect(10, 110, 180, 130), "preview", "Show senders",
			new BMessage(kPreview));
		keepNew =
			new BCheckBox(BRect(10, 140, 180, 160), "keep", "Keep new", new BMessage(kKeepNew));
		panel->AddChild(preview);
		panel->AddChild(keepNew);
	}

	int32 ValueOf(BCheckBox* box)
	{
		BAutolock lock(window);
		return box->Value();
	}

	// The box's inside, in window coordinates: 12 pixels at the left,
	// centred vertically, within its two-pixel sunken edge.
	BRect BoxInside(BCheckBox* box)
	{
		BRect frame = FrameInWindow(box);
		float top = frame.top + (int)((frame.Height() + 1 - 12) / 2);
		return BRect(frame.left + 3, top + 2, frame.left + 10, top + 9);
	}

	BCheckBox* preview = nullptr;
	BCheckBox* keepNew = nullptr;
};

// Each click released inside turns the box over and invokes it, with the
// box as the source and its new value; one released outside does nothing.
TEST_F(CheckBoxTest, AClickTurnsItOverAndInvokes)
{
	Start();
	for (int32 want : {B_CONTROL_ON, B_CONTROL_OFF, B_CONTROL_ON}) {
		layer->Click(Middle(preview));
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(ValueOf(preview), want);
		std::vector<BMessage> got = window->Take();
		ASSERT_EQ(got.size(), 1u);
		EXPECT_EQ(got[0].what, kPreview);
		void* source = nullptr;
		EXPECT_EQ(got[0].FindPointer("source", &source), B_OK);
		EXPECT_EQ(source, static_cast<BView*>(preview));
	}
	BPoint middle = Middle(preview);
	layer->MouseDown(middle);
	layer->MouseMove(middle + BPoint(0, 60), B_PRIMARY_MOUSE_BUTTON);
	layer->MouseUp(middle + BPoint(0, 60));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(ValueOf(preview), B_CONTROL_ON);
	EXPECT_TRUE(window->TakeCodes().empty());
	EXPECT_EQ(ValueOf(keepNew), B_CONTROL_OFF) << "boxes are not a group";
}

TEST_F(CheckBoxTest, SpaceTurnsOverTheFocusedBoxAndTabReachesIt)
{
	Start();
	{
		BAutolock lock(window);
		preview->MakeFocus(true);
	}
	layer->Key("\t");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Focus(), keepNew);
	layer->Key(" ");
	layer->Key(" ");
	layer->Key(" ");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(ValueOf(keepNew), B_CONTROL_ON);
	EXPECT_EQ(ValueOf(preview), B_CONTROL_OFF);
	EXPECT_EQ(window->TakeCodes(), (std::vector<uint32>{kKeepNew, kKeepNew, kKeepNew}));
}

TEST_F(CheckBoxTest, ADisabledBoxIgnoresClicksAndKeys)
{
	{
		BAutolock lock(window);
		preview->SetValue(B_CONTROL_ON);
		preview->SetEnabled(false);
	}
	Start();
	layer->Click(Middle(preview));
	{
		BAutolock lock(window);
		preview->MakeFocus(true);
	}
	layer->Key(" ");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(ValueOf(preview), B_CONTROL_ON);
	EXPECT_TRUE(window->TakeCodes().empty());
}

// A program setting the value does not invoke; any value but off is on.
TEST_F(CheckBoxTest, SetValueTakesOnAndOffWithoutInvoking)
{
	Start();
	for (auto [set, want] : std::vector<std::pair<int32, int32>>{{1, B_CONTROL_ON},
			 {0, B_CONTROL_OFF}, {7, B_CONTROL_ON}, {-1, B_CONTROL_ON}}) {
		BAutolock lock(window);
		preview->SetValue(set);
		EXPECT_EQ(preview->Value(), want) << set;
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(window->TakeCodes().empty());
}

// A sunken white box, dark above and left, white below and right; the one
// that is on holds a dark check mark, the one that is off is white inside;
// the labels are drawn to the right; the focused one underlines its label.
TEST_F(CheckBoxTest, TheBoxIsSunkenWhiteAndCheckedWhenOn)
{
	{
		BAutolock lock(window);
		preview->SetValue(B_CONTROL_ON);
		keepNew->MakeFocus(true);
	}
	Start();
	BRect on = BoxInside(preview);
	BRect off = BoxInside(keepNew);
	EXPECT_GT(DarkPixels(on), 8) << "no check mark";
	EXPECT_EQ(DarkPixels(off, 250), 0) << "the box that is off is not white inside";
	int middle = (int)((off.top + off.bottom) / 2);
	EXPECT_LT(layer->PixelAt((int)off.left - 2, middle).red, 216) << "outer top-left edge";
	EXPECT_LT(layer->PixelAt((int)off.left - 1, middle).red, 128) << "inner top-left edge";
	expectColor(layer->PixelAt((int)off.right + 2, middle), {255, 255, 255, 255});
	for (BCheckBox* box : {preview, keepNew}) {
		BRect frame = FrameInWindow(box);
		EXPECT_GT(DarkPixels(BRect(frame.left + 17, frame.top, frame.right, frame.bottom)), 10)
			<< "no label";
	}
	BRect label = FrameInWindow(keepNew);
	int blue = 0;
	for (int y = (int)label.top; y <= (int)label.bottom; y++) {
		for (int x = (int)label.left + 17; x <= (int)label.right; x++) {
			rgb_color c = layer->PixelAt(x, y);
			blue += c.blue > 200 && c.red < 60 && c.green < 60;
		}
	}
	EXPECT_GT(blue, 10) << "no focus mark under the label";
	expectColor(layer->PixelAt((int)on.right + 2, (int)on.top), {255, 255, 255, 255});
}

}  // namespace
