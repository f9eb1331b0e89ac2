// BBox's border and label, and BStringView's text.
#include "ControlsWindow.h"

#include <Box.h>
#include <StringView.h>

using namespace pelk::test;

namespace {

class BoxTest : public ControlsTest {};

TEST_F(BoxTest, TheLabelSitsInTheTopEdge)
{
	BBox* box = new BBox(BRect(5, 5, 195, 155));
	box->SetLabel("Server Information");
	panel->AddChild(box);
	Start();
	{
		BAutolock lock(window);
		EXPECT_STREQ(box->Label(), "Server Information");
		EXPECT_EQ(box->Border(), B_FANCY_BORDER);
	}
	// The etched top edge runs at the label's middle: find its dark line
	// at the left, before the label.
	int edge = -1;
	// Column 7 is just inside the left border at 5 and well before the label, which starts near
	// 15. The background is 216, so a red below 200 means a drawn line.
	for (int y = 5; y < 20 && edge < 0; y++) {
		if (layer->PixelAt(7, y).red < 200)
			edge = y;
	}
	// Fails too when no line was found, since edge is then still -1.
	ASSERT_GT(edge, 5) << "the top edge is lowered to the label";
	EXPECT_GT(layer->PixelAt(7, edge + 1).red, 230) << "the light line of the etching";
	// Where the label stands the edge is not drawn, and the label is.
	BRect label(5 + 10, 5, 5 + 60, edge + 6);
	EXPECT_GT(DarkPixels(label), 20);
	EXPECT_EQ(layer->PixelAt(5 + 9, edge).red, 216) << "a gap before the label";
	// The rest of the edge and the box's inside.
	EXPECT_LT(layer->PixelAt(190, edge).red, 200);
	// The inside keeps the background colour, while the left border still runs down column 5.
	EXPECT_EQ(layer->PixelAt(100, 80).red, 216);
	EXPECT_LT(layer->PixelAt(5, 80).red, 200);
}

TEST_F(BoxTest, WithoutALabelTheEdgeIsAtTheTop)
{
	BBox* fancy = new BBox(BRect(5, 5, 95, 55));
	BBox* plain = new BBox(BRect(105, 5, 195, 55), NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW,
		B_PLAIN_BORDER);
	// Occupies its frame but draws nothing, so its top row shows the background until a border is
	// set.
	BBox* none = new BBox(BRect(5, 65, 95, 115), NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW,
		B_NO_BORDER);
	panel->AddChild(fancy);
	panel->AddChild(plain);
	panel->AddChild(none);
	Start();
	EXPECT_LT(layer->PixelAt(50, 5).red, 200);
	EXPECT_GT(layer->PixelAt(50, 6).red, 230);
	EXPECT_LT(layer->PixelAt(150, 5).red, 200);
	EXPECT_EQ(layer->PixelAt(150, 6).red, 216) << "a plain border is one line";
	EXPECT_EQ(layer->PixelAt(50, 65).red, 216);
	{
		BAutolock lock(window);
		// Changing the border of a box already on screen must repaint it without further calls.
		none->SetBorder(B_FANCY_BORDER);
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_LT(layer->PixelAt(50, 65).red, 200);
}

class StringViewTest : public ControlsTest {};

TEST_F(StringViewTest, SetTextChangesTheTextAndRedrawsOnlyOnAChange)
{
	BStringView* status =
		new BStringView(BRect(10, 10, 150, 25), "", "Waiting . . .", B_FOLLOW_BOTTOM, B_WILL_DRAW);
	panel->AddChild(status);
	Start();
	BRect area(10, 10, 150, 25);
	int waiting = DarkPixels(area);
	EXPECT_GT(waiting, 20);
	// Taken after the first drawing, so a later rise can only come from the text changes below.
	int32 presents = layer->PresentCount();
	{
		BAutolock lock(window);
		EXPECT_STREQ(status->Text(), "Waiting . . .");
		// The same text again must cause no new present.
		status->SetText("Waiting . . .");
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(layer->PresentCount(), presents);
	{
		BAutolock lock(window);
		status->SetText("Getting Message Count");
		EXPECT_STREQ(status->Text(), "Getting Message Count");
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_GT(layer->PresentCount(), presents);
	// 21 characters leave more dark pixels than the 13 of the first text, which shows that the new
	// text reached the screen.
	EXPECT_GT(DarkPixels(area), waiting);
}

TEST_F(StringViewTest, AlignmentPlacesTheText)
{
	// One narrow letter in a wide view: aligned right, it must fall wholly in the last pixels and
	// leave columns 10 to 170 empty.
	BStringView* right = new BStringView(BRect(10, 10, 190, 25), "", "x");
	panel->AddChild(right);
	{
		BAutolock lock(window);
		right->SetAlignment(B_ALIGN_RIGHT);
	}
	Start();
	EXPECT_EQ(DarkPixels(BRect(10, 10, 170, 25)), 0);
	EXPECT_GT(DarkPixels(BRect(180, 10, 190, 25)), 0);
}

}  // namespace
