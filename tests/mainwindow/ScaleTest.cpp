// The program's windows at the desktop scales 1, 1.5 and 2 on the headless
// display: their sizes in device pixels, one-unit lines and bevels on whole
// device pixels, text drawn at the full resolution, and a click at a
// control's unit position reaching it; screenshots are left in
// test-output/scale. At scale 1, every label of the main window and the
// editor clears its field's divider or its frame by 3 units.
#include "ProgramDriver.h"

#include <Box.h>
#include <MenuField.h>
#include <RadioButton.h>
#include <Slider.h>
#include <StringView.h>

#include <Watchdog.h>

#include <cmath>
#include <filesystem>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// The first device pixel of a unit edge, as the layer snaps them.
int
Edge(double units, double scale)
{
	return (int)std::round(units * scale);
}

std::string
Describe(const rgb_color& c)
{
	return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// The colours of the unit cells from..to (window units) along a row
// (horizontal) or a column through the unit at `across`, expecting each
// cell's device pixels to be one colour: a one-unit line or bevel that ran
// onto a neighbouring device pixel, or a blend at its edge, fails.
std::vector<rgb_color>
CrispCells(HeadlessWindow* layer, bool horizontal, int across, int from, int to)
{
	double scale = layer->Scale();
	int fixed = (Edge(across, scale) + Edge(across + 1, scale) - 1) / 2;
	std::vector<rgb_color> cells;
	for (int unit = from; unit <= to; unit++) {
		auto at = [&](int device) {
			return horizontal ? layer->PixelAt(device, fixed) : layer->PixelAt(fixed, device);
		};
		rgb_color first = at(Edge(unit, scale));
		for (int device = Edge(unit, scale) + 1; device < Edge(unit + 1, scale); device++) {
			EXPECT_TRUE(at(device) == first)
				<< "unit " << unit << " (" << (horizontal ? "x" : "y") << ") is " << Describe(first)
				<< " and " << Describe(at(device)) << " at device pixel " << device;
		}
		cells.push_back(first);
	}
	return cells;
}

// A line is there: neighbouring cells differ somewhere along the scan.
int
Changes(const std::vector<rgb_color>& cells)
{
	int changes = 0;
	for (size_t i = 1; i < cells.size(); i++)
		changes += cells[i] == cells[i - 1] ? 0 : 1;
	return changes;
}

BRect
FrameInWindow(BView* view)
{
	BAutolock lock(view->Window());
	BRect bounds = view->Bounds();
	return BRect(view->ConvertToWindow(bounds.LeftTop()),
		view->ConvertToWindow(bounds.RightBottom()));
}

// Expects the bevelled frame whose outer top-left unit is `corner` to be
// crisp across its left edge (along the row `down` units below the corner)
// and its top edge (along the column `right` units right of it), each scan
// running from 2 units outside to `depth` units inside.
void
ExpectCrispFrame(HeadlessWindow* layer, BPoint corner, int down, int right, int depth = 3)
{
	int x = (int)corner.x, y = (int)corner.y;
	SCOPED_TRACE("the frame at " + std::to_string(x) + "," + std::to_string(y));
	EXPECT_GE(Changes(CrispCells(layer, true, y + down, x - 2, x + depth)), 2);
	EXPECT_GE(Changes(CrispCells(layer, false, x + right, y - 2, y + depth)), 2);
}

// Unit cells of the area that are not one colour: glyphs drawn at the
// device's resolution have edges inside cells, a scaled-up bitmap none.
int
MixedCells(HeadlessWindow* layer, BRect area)
{
	double scale = layer->Scale();
	int mixed = 0;
	for (int y = (int)area.top; y <= (int)area.bottom; y++) {
		for (int x = (int)area.left; x <= (int)area.right; x++) {
			rgb_color first = layer->PixelAt(Edge(x, scale), Edge(y, scale));
			bool same = true;
			for (int dy = Edge(y, scale); dy < Edge(y + 1, scale); dy++) {
				for (int dx = Edge(x, scale); dx < Edge(x + 1, scale); dx++)
					same = same && layer->PixelAt(dx, dy) == first;
			}
			mixed += same ? 0 : 1;
		}
	}
	return mixed;
}

void
KeepScreenshot(HeadlessWindow* layer, const std::string& name)
{
	const char* binary = std::getenv("PELK_BINARY_DIR");
	ASSERT_NE(binary, nullptr);
	std::filesystem::path folder = std::filesystem::path(binary) / "test-output" / "scale";
	std::filesystem::create_directories(folder);
	EXPECT_EQ(layer->SaveImage((folder / (name + ".png")).c_str()), B_OK);
}

class ScaleTest : public testing::TestWithParam<double> {
protected:
	void SetUp() override
	{
		HeadlessBackend::Get()->SetScale(DisplayScale{GetParam(), 1});
		writeSettings(env.settingsFile(), {}, 0);
		app = std::make_unique<AppRunner>();
		window = app->mainWindow();
		ASSERT_NE(window, nullptr);
	}

	void TearDown() override
	{
		if (app != nullptr && !app->finished())
			app->quit();
	}

	std::string Name(const char* window)
	{
		std::string scale = std::to_string(GetParam());
		scale.erase(scale.find_last_not_of('0') + 1);
		if (scale.back() == '.')
			scale.pop_back();
		return std::string(window) + "-at-" + scale;
	}

	Watchdog watchdog{90s};
	AppEnvironment env;
	std::unique_ptr<AppRunner> app;
	pelkWindow* window = nullptr;
};

TEST_P(ScaleTest, TheMainWindowAndTheEditorAreSharpAndTakeClicksInUnits)
{
	double scale = GetParam();
	HeadlessWindow* main = layerOf(window);
	sync(window);
	EXPECT_EQ(main->Scale(), scale);
	EXPECT_EQ(main->Width(), 201);
	EXPECT_EQ(main->Height(), 381);
	EXPECT_EQ(main->DeviceWidth(), (int)std::ceil(201 * scale));
	EXPECT_EQ(main->DeviceHeight(), (int)std::ceil(381 * scale));
	KeepScreenshot(main, Name("main"));

	BButton* add = nullptr;
	{
		BAutolock lock(window);
		add = buttonLabelled(window->topView, "Add");
	}
	ASSERT_NE(add, nullptr);
	BRect addFrame = FrameInWindow(add);
	ExpectCrispFrame(main, addFrame.LeftTop(), 3, 3);
	if (scale > 1) {
		BRect label(addFrame.left + 8, addFrame.top + 4, addFrame.right - 8, addFrame.bottom - 4);
		EXPECT_GT(MixedCells(main, label), 10) << "the label's glyphs are drawn at " << scale;
	}

	click(add);
	pelkServerWindow* editor = dynamic_cast<pelkServerWindow*>(windowTitled("Add Server"));
	ASSERT_NE(editor, nullptr) << "a click on \"Add\" at its unit position opens the editor";
	HeadlessWindow* layer = layerOf(editor);
	sync(editor);
	EXPECT_EQ(layer->Scale(), scale);
	BRect frame = editor->Frame();
	EXPECT_EQ(layer->DeviceWidth(), (int)std::ceil((frame.IntegerWidth() + 1) * scale));
	EXPECT_EQ(layer->DeviceHeight(), (int)std::ceil((frame.IntegerHeight() + 1) * scale));
	KeepScreenshot(layer, Name("editor"));

	BTextControl* user = nullptr;
	BBox* box = nullptr;
	{
		BAutolock lock(editor);
		user = editor->serverView->userControl;
		box = dynamic_cast<BBox*>(user->Parent());
	}
	ASSERT_NE(box, nullptr);
	BRect field = FrameInWindow(user);
	ExpectCrispFrame(layer, BPoint(field.left + user->Divider(), field.top), 3, 3);
	// The box's top edge runs through the middle of its label, which ends
	// before 150.
	ExpectCrispFrame(layer, FrameInWindow(box).LeftTop(), 40, 150, 12);

	click(user->TextView());
	layer->Type("ann");
	sync(editor);
	EXPECT_EQ(textOf(editor, user), "ann")
		<< "a click on the field at its unit position focuses it";

	BMessenger open(editor);
	clickButton(editor, "Cancel");
	EXPECT_TRUE(waitUntilClosed(open)) << "a click on \"Cancel\" closes the editor";
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest, testing::Values(1.0, 1.5, 2.0),
	[](const testing::TestParamInfo<double>& info) {
		return "x" + std::to_string((int)std::round(info.param * 100));
	});

// How far a label stays from what follows it, in units at scale 1.
float
Clearance(BView* view, const char* label)
{
	BAutolock lock(view->Window());
	if (auto* control = dynamic_cast<BTextControl*>(view))
		return control->Divider() - control->StringWidth(label);
	if (auto* field = dynamic_cast<BMenuField*>(view))
		return field->Divider() - field->StringWidth(label);
	if (auto* button = dynamic_cast<BButton*>(view)) {
		// Centred inside its one-unit outline and bevel.
		float gap = std::floor((button->Bounds().Width() + 1 - button->StringWidth(label)) / 2);
		return gap - 2;
	}
	if (auto* radio = dynamic_cast<BRadioButton*>(view)) {
		float width, height;
		radio->GetPreferredSize(&width, &height);
		return radio->Bounds().Width() + 1 - width;
	}
	if (auto* text = dynamic_cast<BStringView*>(view)) {
		// Its box's inner edge (a one-unit line and a bevel).
		BRect inBox = text->Frame();
		return text->Parent()->Bounds().right - 2 - (inBox.left + text->StringWidth(label));
	}
	if (auto* box = dynamic_cast<BBox*>(view))
		return box->Bounds().right - 2 - (10 + box->StringWidth(label));  // it starts at 10
	if (auto* slider = dynamic_cast<BSlider*>(view))
		return slider->Bounds().Width() + 1 - slider->StringWidth(label);
	return -1000;
}

BView*
Labelled(BView* parent, const char* label)
{
	for (int32 i = 0; BView* child = parent->ChildAt(i); i++) {
		const char* own = nullptr;
		if (auto* control = dynamic_cast<BControl*>(child))
			own = control->Label();
		else if (auto* field = dynamic_cast<BMenuField*>(child))
			own = field->Label();
		else if (auto* text = dynamic_cast<BStringView*>(child))
			own = text->Text();
		else if (auto* box = dynamic_cast<BBox*>(child))
			own = box->Label();
		if (own != nullptr && strcmp(own, label) == 0)
			return child;
		if (BView* inner = Labelled(child, label))
			return inner;
	}
	return nullptr;
}

struct LabelCase {
	bool inEditor;
	const char* label;
};

// clang-format off
const LabelCase kLabels[] = {
	{false, "Add"}, {false, "Remove"}, {false, "Edit"}, {false, "Waiting . . ."},
	{true, "Server Information"}, {true, "Server"}, {true, "Username"}, {true, "Password"},
	{true, "POP3"}, {true, "IMAP"}, {true, "Security"}, {true, "Options"}, {true, "Frequency"},
	{true, "Audio Alert"}, {true, "..."}, {true, "Command"}, {true, "Ok"}, {true, "Cancel"},
};
// clang-format on

class LabelClearanceTest : public ScaleTest {};

TEST_P(LabelClearanceTest, EveryLabelClearsItsDividerOrFrameByThreeUnits)
{
	click([&] {
		BAutolock lock(window);
		return buttonLabelled(window->topView, "Add");
	}());
	pelkServerWindow* editor = dynamic_cast<pelkServerWindow*>(windowTitled("Add Server"));
	ASSERT_NE(editor, nullptr);
	for (const LabelCase& c : kLabels) {
		SCOPED_TRACE(c.label);
		BView* top = c.inEditor ? static_cast<BView*>(editor->serverView) : window->topView;
		BView* view = nullptr;
		{
			BAutolock lock(top->Window());
			view = Labelled(top, c.label);
		}
		ASSERT_NE(view, nullptr) << "no label \"" << c.label << "\"";
		EXPECT_GE(Clearance(view, c.label), 3);
	}
}

INSTANTIATE_TEST_SUITE_P(AtOne, LabelClearanceTest, testing::Values(1.0),
	[](const testing::TestParamInfo<double>&) { return std::string("x100"); });

}  // namespace
