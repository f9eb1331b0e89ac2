// The list, its columns and its rows without a window: items, selection,
// ownership, column widths and order, what the rows are told, the cut texts
// and the container's geometry.
#include "ListFixture.h"

#include <CLVColumnLabelView.h>
#include <Font.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace pelk::test;

namespace {

// Calls the list, its columns and its rows directly, without a window, so nothing here locks or
// waits. Every test starts with the three-column list and three rows. The container owns the list
// view, while the fixture owns the rows; TearDown deletes the container first, and the rows are
// freed afterwards with the members, so the list never points at a dead row. Tests that add a row
// of their own from the stack take it out again for the same reason. Removals and selection
// changes run from tables.
class ListModel : public testing::Test {
protected:
	void SetUp() override
	{
		list = makeServerList(&container);
		for (int i = 0; i < 3; i++) {
			// The host text is a temporary that dies with this statement; that works because cells
			// copy their text.
			rows[i] = std::make_unique<CountedRow>(("host" + std::to_string(i)).c_str(), "0", "0");
			list->AddItem(rows[i].get());
		}
	}
	void TearDown() override { delete container; }

	BView* container = nullptr;
	// Belongs to the container, so it dangles once the container is deleted.
	ColumnListView* list = nullptr;
	std::unique_ptr<CountedRow> rows[3];
};

TEST_F(ListModel, AddsInOrderAndAtAnIndex)
{
	EXPECT_EQ(list->CountItems(), 3);
	CountedRow extra("extra");
	// Inserting at 1 pushes the later rows down by one, so rows[1] moves to 2 and rows[2] to 3.
	EXPECT_TRUE(list->AddItem(&extra, 1));
	EXPECT_EQ(list->CountItems(), 4);
	EXPECT_EQ(list->ItemAt(0), rows[0].get());
	EXPECT_EQ(list->ItemAt(1), &extra);
	EXPECT_EQ(list->ItemAt(2), rows[1].get());
	EXPECT_EQ(list->IndexOf(rows[2].get()), 3);
	EXPECT_EQ(list->ItemAt(4), nullptr);
	EXPECT_EQ(list->ItemAt(-1), nullptr);
	// The row dies at the end of this test, before TearDown deletes the list, which must not still
	// hold it.
	list->RemoveItem(&extra);
}

TEST_F(ListModel, RefusesBadAdds)
{
	CountedRow extra("extra");
	EXPECT_FALSE(list->AddItem(nullptr));
	// A row that is already in the list is refused, so it can't appear twice.
	EXPECT_FALSE(list->AddItem(rows[0].get()));
	// With three rows, 5 is beyond even the place after the last one.
	EXPECT_FALSE(list->AddItem(&extra, 5));
	EXPECT_FALSE(list->AddItem(&extra, -1));
	EXPECT_EQ(list->CountItems(), 3);
}

struct RemoveCase {
	const char* name;
	int32 index;
	int32 removedRow;  // index into rows, -1 for none
	int32 countAfter;
};

class ListRemove : public ListModel, public testing::WithParamInterface<RemoveCase> {};

TEST_P(ListRemove, ReturnsTheRowAndLeavesItAlive)
{
	const RemoveCase& c = GetParam();
	// The counter covers every CountedRow in the program, so the test compares it with its earlier
	// value and not with a fixed number.
	int aliveBefore = CountedRow::alive;
	BListItem* removed = list->RemoveItem(c.index);
	EXPECT_EQ(removed, c.removedRow < 0 ? nullptr : rows[c.removedRow].get());
	EXPECT_EQ(list->CountItems(), c.countAfter);
	EXPECT_EQ(CountedRow::alive, aliveBefore);
	if (removed) {
		EXPECT_EQ(list->IndexOf(removed), -1);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ListRemove,
	testing::Values(RemoveCase{"first", 0, 0, 2}, RemoveCase{"middle", 1, 1, 2},
		RemoveCase{"last", 2, 2, 2}, RemoveCase{"pastTheEnd", 3, -1, 3},
		RemoveCase{"negative", -1, -1, 3}),
	[](const testing::TestParamInfo<RemoveCase>& info) { return info.param.name; });

TEST_F(ListModel, RemoveByItemLeavesItAlive)
{
	int aliveBefore = CountedRow::alive;
	EXPECT_TRUE(list->RemoveItem(rows[1].get()));
	// The second call finds the row already gone and reports false.
	EXPECT_FALSE(list->RemoveItem(rows[1].get()));
	EXPECT_EQ(list->CountItems(), 2);
	EXPECT_EQ(CountedRow::alive, aliveBefore);
}

TEST_F(ListModel, NeverDeletesItsRows)
{
	int aliveBefore = CountedRow::alive;
	list->MakeEmpty();
	EXPECT_EQ(list->CountItems(), 0);
	EXPECT_EQ(CountedRow::alive, aliveBefore);
	// Puts one row back so that the container is deleted while its list still holds a row.
	list->AddItem(rows[0].get());
	delete container;
	// Makes the delete in TearDown do nothing.
	container = nullptr;
	EXPECT_EQ(CountedRow::alive, aliveBefore);
}

// Each step: an action on the list, then the expected CurrentSelection().
struct SelectionStep {
	enum Action { kSelect, kDeselect, kDeselectAll, kRemove, kAddFirst } action;
	// Unused by kDeselectAll and kAddFirst, whose steps pass 0.
	int32 index;
	int32 selection;
};

struct SelectionCase {
	const char* name;
	std::vector<SelectionStep> steps;
};

class ListSelection : public ListModel, public testing::WithParamInterface<SelectionCase> {};

TEST_P(ListSelection, FollowsTheSteps)
{
	CountedRow extra("extra");
	EXPECT_EQ(list->CurrentSelection(), -1);
	for (const SelectionStep& step : GetParam().steps) {
		switch (step.action) {
			case SelectionStep::kSelect: list->Select(step.index); break;
			case SelectionStep::kDeselect: list->Deselect(step.index); break;
			case SelectionStep::kDeselectAll: list->DeselectAll(); break;
			case SelectionStep::kRemove: list->RemoveItem(step.index); break;
			case SelectionStep::kAddFirst: list->AddItem(&extra, 0); break;
		}
		EXPECT_EQ(list->CurrentSelection(), step.selection);
		// Single selection: never a second selected row.
		EXPECT_EQ(list->CurrentSelection(1), -1);
	}
	// Only "addAbove" adds the row; in the other cases the call finds nothing to remove.
	list->RemoveItem(&extra);
}

using S = SelectionStep;
// The selection belongs to the row and not to its index. With row 2 selected, removing row 0 makes
// it 1; with row 1 selected, adding a row in front makes it 2. An index out of range, 3 or -1,
// leaves the current selection alone.
INSTANTIATE_TEST_SUITE_P(Cases, ListSelection,
	testing::Values(SelectionCase{"selectOne", {{S::kSelect, 1, 1}}},
		SelectionCase{"selectMovesIt", {{S::kSelect, 1, 1}, {S::kSelect, 2, 2}}},
		SelectionCase{"deselect", {{S::kSelect, 1, 1}, {S::kDeselect, 1, -1}}},
		SelectionCase{"deselectOther", {{S::kSelect, 1, 1}, {S::kDeselect, 0, 1}}},
		SelectionCase{"deselectAll", {{S::kSelect, 2, 2}, {S::kDeselectAll, 0, -1}}},
		SelectionCase{"outOfRange", {{S::kSelect, 1, 1}, {S::kSelect, 3, 1}, {S::kSelect, -1, 1}}},
		SelectionCase{"removeSelected", {{S::kSelect, 1, 1}, {S::kRemove, 1, -1}}},
		SelectionCase{"removeAbove", {{S::kSelect, 2, 2}, {S::kRemove, 0, 1}}},
		SelectionCase{"removeBelow", {{S::kSelect, 0, 0}, {S::kRemove, 2, 0}}},
		SelectionCase{"addAbove", {{S::kSelect, 1, 1}, {S::kAddFirst, 0, 2}}}),
	[](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST_F(ListModel, RemovedRowComesBackUnselected)
{
	list->Select(1);
	BListItem* removed = list->RemoveItem(1);
	// The selected state is kept in the row, so removal has to clear it, or the row would bring a
	// second selection along when it is added again.
	EXPECT_FALSE(removed->IsSelected());
	list->AddItem(removed);
	EXPECT_EQ(list->CurrentSelection(), -1);
}

TEST_F(ListModel, ColumnsKeepTheirMinimumWidth)
{
	CLVColumn* server = list->ColumnAt(0);
	EXPECT_EQ(server->Width(), 105);
	server->SetWidth(60);
	EXPECT_EQ(server->Width(), 100);
	server->SetWidth(150);
	EXPECT_EQ(server->Width(), 150);
	// The constructor applies the minimum too: a width of 10 with a minimum of 30 gives 30.
	CLVColumn narrow("x", 10, 0, 30);
	EXPECT_EQ(narrow.Width(), 30);
}

TEST_F(ListModel, ColumnsLieSideBySideInDisplayOrder)
{
	EXPECT_EQ(list->ColumnAt(0)->Left(), 0);
	EXPECT_EQ(list->ColumnAt(1)->Left(), 105);
	EXPECT_EQ(list->ColumnAt(2)->Left(), 145);
	// Entry i names the column shown at place i. Each left edge is the sum of the widths before
	// it: "Total" at 0, "Server" at 45, "New" at 45 + 105 = 150.
	int32 order[] = {2, 0, 1};
	ASSERT_TRUE(list->SetDisplayOrder(order));
	EXPECT_EQ(displayOrder(list), (std::vector<int32>{2, 0, 1}));
	EXPECT_EQ(list->ColumnAt(2)->Left(), 0);
	EXPECT_EQ(list->ColumnAt(0)->Left(), 45);
	EXPECT_EQ(list->ColumnAt(1)->Left(), 150);
	// Widening the first column shown moves those after it, so "Server" goes from 45 to 60.
	list->ColumnAt(2)->SetWidth(60);
	EXPECT_EQ(list->ColumnAt(0)->Left(), 60);
}

TEST_F(ListModel, RefusesBadColumnsAndOrders)
{
	EXPECT_FALSE(list->AddColumn(nullptr));
	EXPECT_FALSE(list->AddColumn(list->ColumnAt(0)));
	// An order must name each column exactly once: this one repeats 0 and lacks 2, and the next
	// names a column 3 that doesn't exist. A refused order leaves the old one in place.
	int32 twice[] = {0, 0, 1};
	int32 outside[] = {0, 1, 3};
	EXPECT_FALSE(list->SetDisplayOrder(twice));
	EXPECT_FALSE(list->SetDisplayOrder(outside));
	EXPECT_EQ(displayOrder(list), (std::vector<int32>{0, 1, 2}));
	EXPECT_EQ(list->CountColumns(), 3);
}

TEST_F(ListModel, TellsRowsOnlyAboutFlaggedColumns)
{
	list->ColumnAt(1)->SetWidth(60);  // "New": no flag
	EXPECT_TRUE(rows[0]->told.empty());
	list->ColumnAt(0)->SetWidth(120);
	ASSERT_EQ(rows[0]->told.size(), 1u);
	EXPECT_EQ(rows[0]->told[0].column, 0);
	EXPECT_EQ(rows[0]->told[0].width, 120);
	EXPECT_EQ(rows[2]->told.size(), 1u);
	// Moving "Server" changes its position: told again, same width.
	int32 order[] = {1, 0, 2};
	list->SetDisplayOrder(order);
	ASSERT_EQ(rows[0]->told.size(), 2u);
	EXPECT_EQ(rows[0]->told[1].width, 120);
	// Changes that leave its edge and width alone tell nothing: a column
	// right of it grows, then the two others trade places (both 60 wide).
	list->ColumnAt(2)->SetWidth(60);
	// From New, Server, Total to Total, Server, New: "Server" still has 60 pixels in front of it.
	int32 swapped[] = {2, 0, 1};
	list->SetDisplayOrder(swapped);
	EXPECT_EQ(list->ColumnAt(0)->Left(), 60);
	EXPECT_EQ(rows[0]->told.size(), 2u);
}

TEST_F(ListModel, CellsKeepTheirOwnCopy)
{
	CountedRow row;
	std::string text = "pop.example.com";
	row.SetColumnContent(0, text.c_str(), true);
	// Changes the caller's string after the call; a cell that had kept only the pointer would no
	// longer show the old text.
	text.assign("overwritten");
	EXPECT_STREQ(row.GetColumnContentText(0), "pop.example.com");
	row.SetColumnContent(1, "", true);
	EXPECT_STREQ(row.GetColumnContentText(1), "");
	// A cell that was never set gives null, unlike one set to an empty string.
	EXPECT_EQ(row.GetColumnContentText(5), nullptr);
	CLVEasyItem bare;
	EXPECT_EQ(bare.GetColumnContentText(0), nullptr);
}

TEST_F(ListModel, CutsTruncatingCellsAgainWhenTheColumnIsResized)
{
	const char* longHost = "a-rather-long-mail-host-name.example.com";
	rows[0]->SetColumnContent(0, longHost, true);
	// The third argument decides whether a cell may be cut: with false the display text stays
	// whole at any width.
	rows[1]->SetColumnContent(0, longHost, false);
	BFont font;
	list->GetFont(&font);

	list->ColumnAt(0)->SetWidth(100);
	std::string cut = rows[0]->GetColumnDisplayText(0);
	ASSERT_GE(cut.size(), 4u);
	EXPECT_EQ(cut.substr(cut.size() - 3), "...");
	// A cut text leaves 8 pixels of the column free, so at a width of 100 it may take up to 92.
	// Measuring needs the list's own font.
	EXPECT_LE(font.StringWidth(cut.c_str()), 100 - 8);
	EXPECT_STREQ(rows[0]->GetColumnContentText(0), longHost);
	EXPECT_STREQ(rows[1]->GetColumnDisplayText(0), longHost);

	list->ColumnAt(0)->SetWidth(150);
	std::string wider = rows[0]->GetColumnDisplayText(0);
	EXPECT_GT(wider.size(), cut.size());
	EXPECT_LE(font.StringWidth(wider.c_str()), 150 - 8);

	list->ColumnAt(0)->SetWidth(400);
	EXPECT_STREQ(rows[0]->GetColumnDisplayText(0), longHost);
}

TEST_F(ListModel, ContainerHoldsTheHeaderAndTheList)
{
	// The fancy border is 2 pixels, around the frame given.
	EXPECT_EQ(container->Frame(), kListFrame.InsetByCopy(-2, -2));
	EXPECT_EQ(container->ResizingMode(), (uint32)B_FOLLOW_TOP_BOTTOM);
	EXPECT_EQ(list->Flags(), kListFlags);
	EXPECT_EQ(list->ResizingMode(), (uint32)B_FOLLOW_ALL);
	EXPECT_EQ(list->Parent(), container);
	// No scroll bars or corner: the header and the list are all it holds.
	ASSERT_EQ(container->CountChildren(), 2);
	BView* header = container->FindView("column labels");
	ASSERT_NE(header, nullptr);
	EXPECT_NE(dynamic_cast<CLVColumnLabelView*>(header), nullptr);

	// Header on top of the rows, the two filling the frame exactly.
	BRect headerFrame = container->ConvertToParent(header->Frame());
	BRect listFrame = container->ConvertToParent(list->Frame());
	EXPECT_EQ(headerFrame.LeftTop(), kListFrame.LeftTop());
	EXPECT_EQ(headerFrame.right, kListFrame.right);
	// Rectangle edges are inclusive, so a view directly below starts one pixel after the header's
	// bottom.
	EXPECT_EQ(listFrame.top, headerFrame.bottom + 1);
	EXPECT_EQ(listFrame.left, kListFrame.left);
	EXPECT_EQ(listFrame.RightBottom(), kListFrame.RightBottom());
	EXPECT_GT(headerFrame.Height(), 10);
	// The columns' widths add up to the frame's width.
	CLVColumn* last = list->ColumnAt(2);
	// 105 + 40 + 45 = 190, which equals 195 - 5.
	EXPECT_EQ(last->Left() + last->Width(), kListFrame.Width());
}

TEST_F(ListModel, ListMayGoBeforeItsContainer)
{
	int aliveBefore = CountedRow::alive;
	delete list;
	// The deleted list has to leave its container, or TearDown would delete it a second time.
	EXPECT_EQ(container->CountChildren(), 0);
	EXPECT_EQ(CountedRow::alive, aliveBefore);
}

TEST_F(ListModel, HeaderCutsOnlyFlaggedLabels)
{
	BView* narrowContainer = nullptr;
	ColumnListView* narrow = new ColumnListView(BRect(0, 0, 200, 100), &narrowContainer);
	CLVColumn* cut = new CLVColumn("A rather long label", 40, CLV_HEADER_TRUNCATE, 20);
	CLVColumn* whole = new CLVColumn("A rather long label", 40, 0, 20);
	narrow->AddColumn(cut);
	narrow->AddColumn(whole);
	auto header = dynamic_cast<CLVColumnLabelView*>(narrowContainer->FindView("column labels"));
	ASSERT_NE(header, nullptr);
	std::string shown = header->ShownLabel(cut).String();
	ASSERT_GE(shown.size(), 4u);
	EXPECT_EQ(shown.substr(shown.size() - 3), "...");
	EXPECT_STREQ(header->ShownLabel(whole).String(), "A rather long label");
	// Wide enough for the whole label, which must come back uncut.
	cut->SetWidth(190);
	EXPECT_STREQ(header->ShownLabel(cut).String(), "A rather long label");
	delete narrowContainer;
}

}  // namespace
