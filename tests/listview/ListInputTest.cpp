// The user's input on a real window: selecting rows by click and keys,
// invoking them by double click and Enter, and dragging header labels and
// edges to move and resize columns.
#include "ListWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelk::test;

namespace {

// Feeds pointer and key events to a real window and checks the selection, the recorded messages,
// the column widths and order, and the pixels drawn. One table replays sequences of Input values
// through Give, another performs a single header drag per case, and the remaining tests script
// their own steps. The window handles events on its own thread, so a test calls Sync before it
// reads results and holds the window lock while it calls the list directly.
struct Input {
	enum Kind { kClick, kDoubleClick, kClickBelowRows, kKey } kind;
	// Read only for the two kinds that aim at a row; the others leave it at 0.
	int32 row = 0;
	const char* key = "";
};

Input
click(int32 row)
{
	return {Input::kClick, row};
}
Input
doubleClick(int32 row)
{
	return {Input::kDoubleClick, row};
}
Input
clickBelow()
{
	return {Input::kClickBelowRows};
}
Input
key(const char* bytes)
{
	return {Input::kKey, 0, bytes};
}

const char* const kUp = "\x1e";
const char* const kDown = "\x1f";
const char* const kHome = "\x01";
const char* const kEnd = "\x04";
const char* const kEnter = "\n";

struct InputCase {
	const char* name;
	std::vector<Input> inputs;
	// Expected row once all inputs are handled, -1 for none.
	int32 selection;
	std::vector<int32> invokedRows;  // "index" of each invocation, in order
};

class ListInput : public ListWindowTest, public testing::WithParamInterface<InputCase> {
protected:
	void Give(const Input& input)
	{
		switch (input.kind) {
			case Input::kClick: layer->Click(RowPoint(input.row)); break;
			case Input::kDoubleClick:
				// The first press and release are an ordinary click; only the second press carries
				// the click count 2. So a double click on another row selects it first: from row
				// 0, doubleClick(2) ends with row 2 selected and invoked.
				layer->Click(RowPoint(input.row));
				layer->MouseDown(RowPoint(input.row), B_PRIMARY_MOUSE_BUTTON, 2);
				layer->MouseUp(RowPoint(input.row));
				break;
			// Relies on the three rows ending above y 250 and on the list reaching below it.
			case Input::kClickBelowRows: layer->Click(InList(BPoint(90, 250))); break;
			case Input::kKey: layer->Key(input.key); break;
		}
	}
};

TEST_P(ListInput, SelectsAndInvokes)
{
	const InputCase& c = GetParam();
	for (const Input& input : c.inputs)
		Give(input);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Selection(), c.selection);
	std::vector<BMessage> invocations = window->Take();
	// Must stop the test on a mismatch, because the loop indexes both vectors with the same i.
	ASSERT_EQ(invocations.size(), c.invokedRows.size());
	for (size_t i = 0; i < invocations.size(); i++) {
		void* source = nullptr;
		EXPECT_EQ(invocations[i].FindPointer("source", &source), B_OK);
		EXPECT_EQ(source, list);
		EXPECT_EQ(invocations[i].FindInt32("index"), c.invokedRows[i]);
		EXPECT_TRUE(invocations[i].HasData("when", B_INT64_TYPE));
	}
}

// A click in the list gives it the keyboard focus even below the rows, which is why the "FromNone"
// cases start with clickBelow(): focus without a selection. "keysNeedTheFocus" leaves that click
// out, so its keys change nothing. In "downStopsAtTheLastRow" the selection goes 1, 2, 2, 2.
INSTANTIATE_TEST_SUITE_P(Cases, ListInput,
	testing::Values(InputCase{"clickSelects", {click(1)}, 1, {}},
		InputCase{"clickMovesTheSelection", {click(0), click(2)}, 2, {}},
		InputCase{"clickBelowTheRowsSelectsNothing", {clickBelow()}, -1, {}},
		InputCase{"clickBelowTheRowsKeepsTheSelection", {click(1), clickBelow()}, 1, {}},
		InputCase{"keysNeedTheFocus", {key(kDown), key(kEnter)}, -1, {}},
		InputCase{"downMoves", {click(0), key(kDown)}, 1, {}},
		InputCase{"downStopsAtTheLastRow", {click(1), key(kDown), key(kDown), key(kDown)}, 2, {}},
		InputCase{"upMoves", {click(2), key(kUp)}, 1, {}},
		InputCase{"upStopsAtTheFirstRow", {click(1), key(kUp), key(kUp)}, 0, {}},
		InputCase{"downFromNoneTakesTheFirst", {clickBelow(), key(kDown)}, 0, {}},
		InputCase{"upFromNoneTakesTheLast", {clickBelow(), key(kUp)}, 2, {}},
		InputCase{"endAndHome", {click(1), key(kEnd)}, 2, {}},
		InputCase{"home", {click(2), key(kHome)}, 0, {}},
		InputCase{"doubleClickInvokes", {doubleClick(1)}, 1, {1}},
		InputCase{"doubleClickOnAnotherRowInvokesThatRow", {click(0), doubleClick(2)}, 2, {2}},
		InputCase{"enterInvokes", {click(1), key(kEnter)}, 1, {1}},
		InputCase{"enterAfterArrowInvokesTheNewRow", {click(0), key(kDown), key(kEnter)}, 1, {1}},
		InputCase{"enterWithoutSelectionDoesNothing", {clickBelow(), key(kEnter)}, -1, {}}),
	[](const testing::TestParamInfo<InputCase>& info) { return info.param.name; });

TEST_F(ListWindowTest, InvocationGoesToTheTargetWhenOneIsSet)
{
	// Windows delete themselves when they quit.
	RecordingWindow* other = new RecordingWindow(BRect(400, 100, 499, 199), "List test", kInvoked);
	other->Show();
	{
		BAutolock lock(window);
		list->SetTarget(other);
	}
	layer->Click(RowPoint(0));
	layer->Key(kEnter);
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(window->Take().empty());
	EXPECT_EQ(other->Take().size(), 1u);
	// Quit must be called with the window locked, and it deletes the window, so other is dangling
	// afterwards.
	other->Lock();
	other->Quit();
}

// Every change of the selection, by input or by the program, sends the
// selection message, with the selected row's "index" when there is one.
TEST_F(ListWindowTest, TheSelectionMessageFollowsEveryChange)
{
	const uint32 kSelected = 'SlSv';
	RecordingWindow* other = new RecordingWindow(BRect(400, 100, 499, 199), "List test", kSelected);
	other->Show();
	{
		BAutolock lock(window);
		list->SetTarget(other);
		list->SetSelectionMessage(new BMessage(kSelected));
	}
	layer->Click(RowPoint(0));
	layer->Key("\x1f");         // Down
	layer->Click(RowPoint(1));  // already selected: no change
	// Lets the queued input finish before the direct calls below; otherwise their messages could
	// mix with those of the clicks and the key.
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		list->DeselectAll();
		list->Select(2);
		list->RemoveItem(2);  // the selected row leaves
	}
	ASSERT_TRUE(layer->Sync());
	std::vector<int32> indexes;
	for (const BMessage& message : other->Take())
		indexes.push_back(message.HasInt32("index") ? message.FindInt32("index") : -1);
	// Click on row 0, Down to 1, nothing for the repeated click, DeselectAll gives -1, Select
	// gives 2, and removing that row gives -1.
	EXPECT_EQ(indexes, (std::vector<int32>{0, 1, -1, 2, -1}));
	other->Lock();
	other->Quit();
}

// A drag on the header: grab a column's right edge or the middle of its
// label, move by dx (and dy), release.
struct DragCase {
	const char* name;
	int32 column;
	bool edge;
	float dx;
	float dy;
	// Indexed by the column's own number, wherever it is displayed; order lists the column number
	// at each place from the left.
	std::vector<float> widths;
	std::vector<int32> order;
};

class HeaderDrag : public ListWindowTest, public testing::WithParamInterface<DragCase> {};

TEST_P(HeaderDrag, ResizesOrMovesColumns)
{
	const DragCase& c = GetParam();
	BPoint grab;
	{
		BAutolock lock(window);
		CLVColumn* column = list->ColumnAt(c.column);
		// The edge grab takes the last pixel inside the column: 0 + 105 - 1 = 104 for "Server".
		// The label grab takes its middle, 52.5.
		float x =
			c.edge ? column->Left() + column->Width() - 1 : column->Left() + column->Width() / 2;
		grab = header->ConvertToWindow(BPoint(x, header->Bounds().Height() / 2));
	}
	BPoint end = grab + BPoint(c.dx, c.dy);
	layer->MouseDown(grab);
	layer->MouseMove(grab + BPoint(c.dx / 2, c.dy / 2), B_PRIMARY_MOUSE_BUTTON);
	layer->MouseMove(end, B_PRIMARY_MOUSE_BUTTON);
	layer->MouseUp(end);
	ASSERT_TRUE(layer->Sync());

	// Taken only after Sync, since holding the lock earlier would keep the window from handling
	// the drag.
	BAutolock lock(window);
	std::vector<float> widths;
	for (int32 i = 0; i < list->CountColumns(); i++)
		widths.push_back(list->ColumnAt(i)->Width());
	EXPECT_EQ(widths, c.widths);
	EXPECT_EQ(displayOrder(list), c.order);
	// A header drag never sorts the rows.
	for (int32 i = 0; i < kRows; i++)
		EXPECT_EQ(list->ItemAt(i), rows[i].get());
}

// "serverStopsAtItsMinimum" asks for 105 - 30 = 75 and gets 100. "moveNewFirst" drags from x 125
// to 45, over "Server"; "moveServerLast" drags from 52.5 to 182.5, over "Total".
INSTANTIATE_TEST_SUITE_P(Cases, HeaderDrag,
	testing::Values(DragCase{"widenServer", 0, true, 30, 0, {135, 40, 45}, {0, 1, 2}},
		DragCase{"narrowServer", 0, true, -3, 0, {102, 40, 45}, {0, 1, 2}},
		DragCase{"serverStopsAtItsMinimum", 0, true, -30, 0, {100, 40, 45}, {0, 1, 2}},
		DragCase{"newStopsAtItsMinimum", 1, true, -25, 0, {105, 40, 45}, {0, 1, 2}},
		DragCase{"widenTotal", 2, true, 20, 0, {105, 40, 65}, {0, 1, 2}},
		DragCase{"resizeFollowsThePointerOffTheStrip", 1, true, 15, 120, {105, 55, 45}, {0, 1, 2}},
		DragCase{"moveNewFirst", 1, false, -80, 0, {105, 40, 45}, {1, 0, 2}},
		DragCase{"moveServerLast", 0, false, 130, 0, {105, 40, 45}, {1, 2, 0}},
		DragCase{"moveTotalBeforeNew", 2, false, -50, 0, {105, 40, 45}, {0, 2, 1}},
		DragCase{"clickOnALabelChangesNothing", 1, false, 0, 0, {105, 40, 45}, {0, 1, 2}},
		DragCase{"smallWiggleChangesNothing", 1, false, 3, 0, {105, 40, 45}, {0, 1, 2}}),
	[](const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST_F(ListWindowTest, MovedColumnsDrawTheirCellsInTheNewPlace)
{
	{
		BAutolock lock(window);
		// The fixture's rows have an empty "Total" cell, which would leave no dark pixels to find.
		rows[0]->SetColumnContent(2, "12345", true);
		list->InvalidateItem(0);
	}
	ASSERT_TRUE(layer->Sync());
	// In list coordinates: where "host0" lands once "Server" is last, and
	// where "12345" is while "Total" is last.
	auto rowArea = [this](float left, float right) {
		BPoint middle = RowPoint(0);
		return BRect(InList(BPoint(left, 0)).x, middle.y - 5, InList(BPoint(right, 0)).x,
			middle.y + 5);
	};
	// In the order Total, New, Server, "Server" starts at 45 + 40 = 85. Before the move this strip
	// holds only the end of "Server", past the short "host0", and part of the empty "New" cell.
	BRect serverMoved = rowArea(85, 130);
	// "Total" first spans 145 to 190. After the move the strip belongs to "Server", to the right
	// of where "host0" ends.
	BRect totalNow = rowArea(146, 185);
	EXPECT_EQ(DarkPixels(serverMoved), 0);
	EXPECT_GT(DarkPixels(totalNow), 0);
	{
		BAutolock lock(window);
		int32 order[] = {2, 1, 0};
		list->SetDisplayOrder(order);
	}
	ASSERT_TRUE(layer->Sync());
	EXPECT_GT(DarkPixels(serverMoved), 0);
	EXPECT_EQ(DarkPixels(totalNow), 0);
}

}  // namespace
