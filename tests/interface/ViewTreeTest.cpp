// The view tree without a running window: resizing modes, coordinates,
// attachment hooks.
#include "EventLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small view trees in a BWindow, changes or queries them, and compares frames, lookups and
// hook calls with values worked out by hand. The tree tests attach their views and then act under
// the window's lock; the placement test shows the window first and locks it to read the result.
// Each test ends its window with Quit, and a view taken out of the tree before that is deleted by
// the test itself. Rectangles include their last pixel, so BRect(0, 0, 199, 199) has Width() 199
// and covers 200 pixels.
class SizeView : public BView {
public:
	SizeView(BRect frame, uint32 mode, uint32 flags) : BView(frame, "sized", mode, flags) {}
	void FrameResized(float width, float height) override
	{
		resized.push_back(BPoint(width, height));
	}
	// One entry per call, in order, so its size also tells how often the hook ran.
	std::vector<BPoint> resized;
};

struct ResizeCase {
	const char* name;
	uint32 mode;
	// The child's frame after the resize; the test also derives from it whether FrameResized is
	// due.
	BRect expected;
};

// The window grows by 100 across and 50 down; the child starts at
// (10, 10, 49, 49).
const ResizeCase kResizeCases[] = {
	{"left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 49, 49)},
	{"none", B_FOLLOW_NONE, BRect(10, 10, 49, 49)},
	{"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(110, 60, 149, 99)},
	{"left right, top", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 149, 49)},
	{"top bottom alone", B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 49, 99)},
	{"bottom alone", B_FOLLOW_BOTTOM, BRect(10, 60, 49, 99)},
	{"all", B_FOLLOW_ALL, BRect(10, 10, 149, 99)},
	{"centres", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(60, 35, 99, 74)},
};

class ResizingModes : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizingModes, ChildFollowsWindowResize)
{
	const ResizeCase& c = GetParam();
	BWindow* window = new BWindow(BRect(0, 0, 199, 199), "resize", B_TITLED_WINDOW, 0);
	window->Lock();
	SizeView* child = new SizeView(BRect(10, 10, 49, 49), c.mode, B_FRAME_EVENTS);
	window->AddChild(child);
	// The arguments are Width() and Height() values: 199 + 100 and 199 + 50. A right and bottom
	// follower shifts by the full growth, 10 to 110 and 10 to 60; a centred one by half of it, 10
	// to 60 and 10 to 35.
	window->ResizeTo(299, 249);
	EXPECT_EQ(child->Frame(), c.expected) << c.name;
	// 39 is the starting width and height, 49 - 10. A child that only moves, such as "right
	// bottom" (149 - 110 is still 39), must get no call.
	bool sizeChanged = c.expected.Width() != 39 || c.expected.Height() != 39;
	// Growth in both directions still counts as one call: "all" reports 139 by 89 once. The
	// assertion also guards the index below.
	ASSERT_EQ(child->resized.size(), sizeChanged ? 1u : 0u);
	if (sizeChanged) {
		EXPECT_EQ(child->resized[0], BPoint(c.expected.Width(), c.expected.Height()));
	}
	window->Quit();
}

INSTANTIATE_TEST_SUITE_P(Table, ResizingModes, testing::ValuesIn(kResizeCases));

// The main window's layout: a view that follows top and bottom holds a
// button that keeps to the bottom edge and a bar across the top.
TEST(ViewTree, NestedViewsFollowTheirParent)
{
	BWindow* window = new BWindow(BRect(100, 100, 300, 480), "nested", B_TITLED_WINDOW, 0);
	window->Lock();
	BView* top = new BView(window->Bounds(), "top", B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW);
	BView* bar = new BView(BRect(0, 0, 200, 20), "bar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0);
	BView* button = new BView(BRect(3, 330, 48, 350), "button", B_FOLLOW_BOTTOM, 0);
	SizeView* list = new SizeView(BRect(5, 25, 195, 325), B_FOLLOW_TOP_BOTTOM, 0);
	top->AddChild(bar);
	top->AddChild(list);
	top->AddChild(button);
	window->AddChild(top);
	// Only the height grows, 380 to 480, and it passes through top to its children. The list's
	// bottom goes from 325 to 425 and the button's top from 330 to 430, so the gap of 5 between
	// them stays.
	window->ResizeBy(0, 100);
	EXPECT_EQ(top->Frame(), BRect(0, 0, 200, 480));
	EXPECT_EQ(bar->Frame(), BRect(0, 0, 200, 20));
	EXPECT_EQ(list->Frame(), BRect(5, 25, 195, 425));
	EXPECT_EQ(button->Frame(), BRect(3, 430, 48, 450));
	// The list did grow, from 300 to 400, but its flags are 0, so the hook must stay silent.
	EXPECT_TRUE(list->resized.empty()) << "FrameResized without B_FRAME_EVENTS";
	window->Quit();
}

TEST(ViewTree, CoordinatesNamesAndParents)
{
	BWindow* window = new BWindow(BRect(100, 50, 299, 249), "coords", B_TITLED_WINDOW, 0);
	window->Lock();
	BView* outer = new BView(BRect(10, 20, 109, 119), "outer", 0, 0);
	BView* inner = new BView(BRect(5, 5, 54, 54), "inner", 0, 0);
	outer->AddChild(inner);
	window->AddChild(outer);
	EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(100 + 10 + 5 + 1, 50 + 20 + 5 + 2));
	// The inverse of the sum above: 116 - 115 and 77 - 75.
	EXPECT_EQ(inner->ConvertFromScreen(BPoint(116, 77)), BPoint(1, 2));
	EXPECT_EQ(inner->ConvertToParent(BPoint(0, 0)), BPoint(5, 5));
	EXPECT_EQ(inner->Bounds(), BRect(0, 0, 49, 49));
	EXPECT_EQ(window->FindView("inner"), inner);
	EXPECT_EQ(window->FindView("missing"), nullptr);
	EXPECT_EQ(inner->Parent(), outer);
	// A view added straight to the window reports no parent, although it is attached.
	EXPECT_EQ(outer->Parent(), nullptr);
	EXPECT_EQ(inner->Window(), window);
	// The point is in window coordinates. Less outer's origin it is (6, 6), inside inner, which
	// starts at (5, 5); the next point gives (2, 2), which only outer covers.
	EXPECT_EQ(window->FindView(BPoint(16, 26)), inner);
	EXPECT_EQ(window->FindView(BPoint(12, 22)), outer);
	EXPECT_EQ(window->FindView(BPoint(150, 150)), nullptr);
	EXPECT_TRUE(outer->RemoveChild(inner));
	EXPECT_EQ(inner->Window(), nullptr);
	// Once removed, inner no longer goes with the window.
	delete inner;
	window->Quit();
}

class HookView : public BView {
public:
	HookView(const char* name, std::vector<std::string>* log)
		: BView(BRect(0, 0, 9, 9), name, 0, 0),
		  fLog(log)
	{
	}
	void AttachedToWindow() override { fLog->push_back(std::string("attached ") + Name()); }
	void AllAttached() override { fLog->push_back(std::string("all attached ") + Name()); }
	void DetachedFromWindow() override { fLog->push_back(std::string("detached ") + Name()); }

private:
	// Borrowed from the test; it must outlive the view, whose hooks write to it without a check.
	std::vector<std::string>* fLog;
};

TEST(ViewTree, AttachHooksRunParentFirstAllAttachedChildFirst)
{
	std::vector<std::string> log;
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "hooks", B_TITLED_WINDOW, 0);
	window->Lock();
	HookView* parent = new HookView("parent", &log);
	// The child joins while the parent has no window, so no hook runs yet and both views attach in
	// the single pass started by the window's AddChild. Adding it afterwards would log "all
	// attached parent" before "attached child".
	parent->AddChild(new HookView("child", &log));
	window->AddChild(parent);
	window->RemoveChild(parent);
	delete parent;
	std::vector<std::string> expected = {"attached parent", "attached child", "all attached child",
		"all attached parent", "detached parent", "detached child"};
	EXPECT_EQ(log, expected);
	window->Quit();
}

// The editor's form focuses its first field, a grandchild, from its own
// AttachedToWindow: the whole tree must know the window by then.
TEST(ViewTree, AParentsAttachHookMayFocusADescendant)
{
	struct Form : public BView {
		Form() : BView(BRect(0, 0, 99, 99), "form", 0, 0) {}
		void AttachedToWindow() override { field->MakeFocus(true); }
		// Must be set before the form joins a window, because AttachedToWindow uses it unchecked.
		BView* field = nullptr;
	};
	BWindow* window = new BWindow(BRect(0, 0, 99, 99), "focus", B_TITLED_WINDOW, 0);
	window->Lock();
	Form* form = new Form;
	BView* box = new BView(BRect(5, 5, 90, 90), "box", 0, 0);
	form->field = new BView(BRect(5, 5, 50, 20), "field", 0, B_NAVIGABLE);
	box->AddChild(form->field);
	form->AddChild(box);
	window->AddChild(form);
	EXPECT_EQ(window->CurrentFocus(), form->field);
	EXPECT_TRUE(form->field->IsFocus());
	window->Quit();
}

}  // namespace

// A framed window comes up inside the screen (the headless one is 1024 x
// 768): moved up and left as far as needed, its size kept; one larger than
// the screen keeps its top left corner on it. A pop-up stays where it is.
struct PlacementCase {
	const char* name;
	BRect frame;
	// Decides whether the frame may be moved: "past both" and "a pop-up" have the same frame, but
	// only the modal window shifts.
	window_type type;
	// The expected left top once shown. "below the bottom" is 376 pixels high, so its top becomes
	// 768 - 376 = 392; for the 1000 pixel high one that sum is negative, and the top stops at 0.
	BPoint shownAt;
};

const PlacementCase kPlacementCases[] = {
	{"inside", BRect(100, 100, 299, 479), B_TITLED_WINDOW, BPoint(100, 100)},
	{"below the bottom", BRect(200, 600, 400, 975), B_TITLED_WINDOW, BPoint(200, 392)},
	{"past the right", BRect(900, 10, 1099, 109), B_TITLED_WINDOW, BPoint(824, 10)},
	{"past both", BRect(1000, 700, 1199, 899), B_MODAL_WINDOW, BPoint(824, 568)},
	{"above and left", BRect(-50, -20, 149, 79), B_TITLED_WINDOW, BPoint(0, 0)},
	{"taller than the screen", BRect(10, 300, 209, 1299), B_TITLED_WINDOW, BPoint(10, 0)},
	{"a pop-up", BRect(1000, 700, 1199, 899), B_NO_BORDER_WINDOW, BPoint(1000, 700)},
};

class WindowPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, KeepsTheWindowOnTheScreen)
{
	const PlacementCase& c = GetParam();
	BWindow* window = new BWindow(c.frame, c.name, c.type, 0);
	window->Show();
	window->Lock();
	EXPECT_EQ(window->Frame().LeftTop(), c.shownAt) << c.name;
	EXPECT_EQ(window->Frame().Width(), c.frame.Width());
	EXPECT_EQ(window->Frame().Height(), c.frame.Height());
	// The layer must agree with the frame the window reports, so correcting just one of them
	// fails.
	EXPECT_EQ(window->Layer()->ScreenOrigin(), c.shownAt);
	window->Quit();
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPlacement, testing::ValuesIn(kPlacementCases));
