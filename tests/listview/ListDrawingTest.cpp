// What the list looks like on a real window: highlighted selection, the
// classic header and border, cells cut to their columns and cut again after
// a resize, header labels, many rows, and a taller window.
#include "ListWindow.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelk::test;

namespace {

const rgb_color kWhite = {255, 255, 255, 255};

TEST_F(ListWindowTest, SelectedRowIsHighlighted)
{
	expectColor(layer->PixelAt(RowPoint(1).x, RowPoint(1).y), kWhite);
	{
		BAutolock lock(window);
		list->Select(1);
	}
	ASSERT_TRUE(layer->Sync());
	expectColor(layer->PixelAt(RowPoint(1).x, RowPoint(1).y),
		tint_color(kWhite, B_HIGHLIGHT_BACKGROUND_TINT));
	expectColor(layer->PixelAt(RowPoint(0).x, RowPoint(0).y), kWhite);
	expectColor(layer->PixelAt(RowPoint(2).x, RowPoint(2).y), kWhite);
}

TEST_F(ListWindowTest, HeaderAndBorderLookClassic)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	BPoint labelMiddle = InHeader(BPoint(90, HeaderMiddle()));
	expectColor(layer->PixelAt(labelMiddle.x, labelMiddle.y), panel);
	// Bevel: lit top edge, dark right edge of the "Server" label.
	BPoint topEdge = InHeader(BPoint(90, 0));
	expectColor(layer->PixelAt(topEdge.x, topEdge.y), kWhite);
	BPoint rightEdge = InHeader(BPoint(104, HeaderMiddle()));
	rgb_color edge = layer->PixelAt(rightEdge.x, rightEdge.y);
	EXPECT_LT(edge.red, panel.red - 40);
	// The label's text.
	BPoint labelLeft = InHeader(BPoint(0, 0));
	EXPECT_GT(DarkPixels(BRect(labelLeft.x, labelLeft.y + 2, labelLeft.x + 60,
				  labelLeft.y + 2 * HeaderMiddle() - 2)),
		0);
	// The fancy border's outer line, left of the rows.
	expectColor(layer->PixelAt(3, RowPoint(1).y), tint_color(panel, B_DARKEN_2_TINT), 12);
}

TEST_F(ListWindowTest, CellsAreCutAgainAfterTheColumnIsDragged)
{
	const char* host = "mail.some-provider.example.org";
	{
		BAutolock lock(window);
		rows[0]->SetColumnContent(0, host, true);
		list->InvalidateItem(0);
	}
	ASSERT_TRUE(layer->Sync());
	std::string cut;
	{
		BAutolock lock(window);
		cut = rows[0]->GetColumnDisplayText(0);
	}
	ASSERT_GE(cut.size(), 4u);
	EXPECT_EQ(cut.substr(cut.size() - 3), "...");
	// Right of the "Server" column, where the full name would run on.
	BPoint middle = RowPoint(0);
	BRect beyond(InList(BPoint(106, 0)).x, middle.y - 5, InList(BPoint(140, 0)).x, middle.y + 5);
	EXPECT_EQ(DarkPixels(beyond), 0);

	BPoint edge = InHeader(BPoint(104, HeaderMiddle()));
	layer->MouseDown(edge);
	layer->MouseMove(edge + BPoint(78, 0), B_PRIMARY_MOUSE_BUTTON);
	layer->MouseUp(edge + BPoint(78, 0));
	ASSERT_TRUE(layer->Sync());

	BAutolock lock(window);
	EXPECT_EQ(list->ColumnAt(0)->Width(), 183);
	EXPECT_STREQ(rows[0]->GetColumnContentText(0), host);
	std::string recut = rows[0]->GetColumnDisplayText(0);
	EXPECT_GT(recut.size(), cut.size());
	EXPECT_GT(DarkPixels(beyond), 0);
}

TEST_F(ListWindowTest, ABiggerFontMakesTallerRowsAndShorterCuts)
{
	const char* host = "mail.some-provider.example.org";
	float height;
	std::string small;
	{
		BAutolock lock(window);
		rows[0]->SetColumnContent(0, host, true);
		list->InvalidateItem(0);
	}
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		height = rows[0]->Height();
		small = rows[0]->GetColumnDisplayText(0);
		BFont big(be_plain_font);
		big.SetSize(20);
		list->SetFont(&big);
	}
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(window);
	EXPECT_GT(rows[0]->Height(), height + 5);
	EXPECT_EQ(list->ItemFrame(1).top, rows[0]->Height() + 1);
	std::string big = rows[0]->GetColumnDisplayText(0);
	EXPECT_LT(big.size(), small.size());
	EXPECT_EQ(big.substr(big.size() - 3), "...");
}

// Two columns narrower than their label: the flagged one shows a short
// label and "...", the other as much of the label as fits; neither runs
// past its column.
TEST_F(ListWindowTest, HeaderLabelsStayInTheirColumns)
{
	BView* narrowContainer = nullptr;
	ColumnListView* narrow = new ColumnListView(BRect(5, 330, 195, 375), &narrowContainer);
	narrow->AddColumn(new CLVColumn("A rather long label", 40, CLV_HEADER_TRUNCATE, 20));
	narrow->AddColumn(new CLVColumn("A rather long label", 40, 0, 20));
	BView* narrowHeader = narrowContainer->FindView("column labels");
	BPoint origin;
	float height;
	{
		BAutolock lock(window);
		top->AddChild(narrowContainer);
		origin = narrowHeader->ConvertToWindow(BPoint(0, 0));
		height = narrowHeader->Bounds().Height();
	}
	ASSERT_TRUE(layer->Sync());
	auto textIn = [&](float left, float right) {
		return DarkPixels(
			BRect(origin.x + left, origin.y + 2, origin.x + right, origin.y + height - 2));
	};
	int cut = textIn(1, 38);
	int whole = textIn(41, 78);
	EXPECT_GT(cut, 0);
	EXPECT_GT(whole, cut);
	EXPECT_EQ(textIn(81, 150), 0);
}

TEST_F(ListWindowTest, MoreRowsThanFitAreCutOffWithoutScrollBars)
{
	std::vector<std::unique_ptr<CountedRow>> more;
	BRect inWindow;
	{
		BAutolock lock(window);
		for (int i = 0; i < 40; i++) {
			more.push_back(std::make_unique<CountedRow>(("more" + std::to_string(i)).c_str()));
			list->AddItem(more.back().get());
		}
		EXPECT_EQ(container->CountChildren(), 2);
		EXPECT_GT(list->ItemFrame(list->CountItems() - 1).top, list->Bounds().bottom);
		BRect bounds = list->Bounds();
		inWindow = bounds.OffsetByCopy(list->ConvertToWindow(bounds.LeftTop()) - bounds.LeftTop());
	}
	ASSERT_TRUE(layer->Sync());
	// Rows reach the bottom edge; the right edge is row colour, no bar.
	EXPECT_GT(
		DarkPixels(BRect(inWindow.left, inWindow.bottom - 14, inWindow.left + 60, inWindow.bottom)),
		0);
	for (float y = inWindow.top; y <= inWindow.bottom; y += 7)
		expectColor(layer->PixelAt(inWindow.right - 1, y), kWhite);

	// The keyboard scrolls to keep the selection in view.
	layer->Click(RowPoint(0));
	layer->Key("\x04");  // End
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		int32 last = list->CountItems() - 1;
		EXPECT_EQ(list->CurrentSelection(), last);
		EXPECT_TRUE(list->Bounds().Contains(list->ItemFrame(last)));
	}
	layer->Key("\x01");  // Home
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		EXPECT_EQ(list->Bounds().top, 0);
		list->MakeEmpty();
	}
}

TEST_F(ListWindowTest, ContainerDrawsOnAfterTheListIsGone)
{
	BPoint row = RowPoint(0);
	layer->Click(row);
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		delete list;
		list = nullptr;
		EXPECT_EQ(container->CountChildren(), 0);
		container->Invalidate();
	}
	ASSERT_TRUE(layer->Sync());
	layer->Click(row);
	layer->Key("\x1f");
	ASSERT_TRUE(layer->Sync());
	// The panel colour shows where the rows were.
	expectColor(layer->PixelAt(row.x, row.y), ui_color(B_PANEL_BACKGROUND_COLOR));
}

TEST_F(ListWindowTest, TallerWindowStretchesTheList)
{
	BRect listFrame, headerFrame;
	{
		BAutolock lock(window);
		listFrame = list->Frame();
		headerFrame = header->Frame();
	}
	layer->Resize(200, 480);
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(window);
	EXPECT_EQ(container->Frame(), BRect(3, 23, 197, 427));
	EXPECT_EQ(header->Frame(), headerFrame);
	EXPECT_EQ(list->Frame().LeftTop(), listFrame.LeftTop());
	EXPECT_EQ(list->Frame().Width(), listFrame.Width());
	EXPECT_EQ(list->Frame().Height(), listFrame.Height() + 100);
	BPoint low = list->ConvertToWindow(BPoint(90, list->Bounds().bottom - 3));
	expectColor(layer->PixelAt(low.x, low.y), kWhite);
}

}  // namespace
