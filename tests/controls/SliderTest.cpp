// BSlider: its value between the limits under the mouse and the keys, and
// its hash marks and limit labels on screen.
#include "ControlsWindow.h"

#include <Slider.h>

using namespace pelk::test;

namespace {

const uint32 kTimer = 'Tmer';

class SliderTest : public ControlsTest {
protected:
	// Only prepares the slider. Each test calls Start() itself, so it can still change the slider
	// before the window shows.
	void SetUp() override
	{
		ControlsTest::SetUp();
		slider = new BSlider(BRect(5, 15, 185, 45), "slider", "Frequency", new BMessage(kTimer), 1,
			61, B_BLOCK_THUMB, B_FOLLOW_LEFT | B_FOLLOW_TOP,
			B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
		slider->SetHashMarks(B_HASH_MARKS_BOTTOM);
		// Seven marks make six gaps over the 60 steps from 1 to 61, one mark every 10.
		slider->SetHashMarkCount(7);
		slider->SetLimitLabels("1 Min", "1 Hour");
		panel->AddChild(slider);
	}

	int32 Value()
	{
		BAutolock lock(window);
		return slider->Value();
	}

	// The values in the messages received since the last call.
	std::vector<int32> SentValues()
	{
		std::vector<int32> values;
		for (const BMessage& message : window->Take()) {
			EXPECT_EQ(message.what, kTimer);
			void* source = nullptr;
			message.FindPointer("source", &source);
			// The pointer from the message has no type and is compared by address, so the slider
			// is cast to its BView part first.
			EXPECT_EQ(source, static_cast<BView*>(slider));
			BAutolock lock(window);
			// This is the slider's value now, not one carried by the message. Two messages waiting
			// together would both give the latest value, so the result is exact for one message at
			// a time.
			values.push_back(slider->Value());
		}
		return values;
	}

	// 0 is the left end of the bar and 1 the right end; other fractions give points beyond them.
	// The result is in window coordinates, as the layer's mouse methods take them.
	BPoint BarPoint(float fraction)
	{
		BAutolock lock(window);
		BRect bar = slider->BarFrame();
		return slider->ConvertToWindow(
			BPoint(bar.left + fraction * bar.Width(), (bar.top + bar.bottom) / 2));
	}

	BSlider* slider = nullptr;
};

TEST_F(SliderTest, StartsAtTheMinimumAndClampsToTheLimits)
{
	Start();
	BAutolock lock(window);
	EXPECT_EQ(slider->Value(), 1);
	struct {
		int32 set, want;
	} cases[] = {{30, 30}, {61, 61}, {62, 61}, {1000, 61}, {0, 1}, {-5, 1}, {1, 1}};
	// The cases run one after the other on the same slider, so each starts from the value the one
	// before it left.
	for (auto c : cases) {
		slider->SetValue(c.set);
		EXPECT_EQ(slider->Value(), c.want) << "SetValue(" << c.set << ")";
	}
}

struct ClickCase {
	const char* name;
	float fraction;  // of the bar's width; beyond 0 and 1 is off the bar
	int32 want;
};

class SliderClickTest : public SliderTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(SliderClickTest, AClickMovesTheThumbThere)
{
	const ClickCase& c = GetParam();
	{
		BAutolock lock(window);
		// Starting in the middle makes a click at either end a real change.
		slider->SetValue(31);
	}
	Start();
	layer->Click(BarPoint(c.fraction));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Value(), c.want);
	// A click that leaves the value at 31 sends nothing, which is the case for "TheMiddle".
	EXPECT_EQ(SentValues(), c.want != 31 ? std::vector<int32>{c.want} : std::vector<int32>{});
}

// The value is 1 + fraction * 60, so a quarter gives 1 + 15 = 16. The points off the bar miss it
// by less than 4 pixels, as the slider is only 180 wide.
const ClickCase kClickCases[] = {
	{"LeftEndGivesTheMinimum", 0, 1},
	{"LeftOfTheBarGivesTheMinimum", -0.02f, 1},
	{"RightEndGivesTheMaximum", 1, 61},
	{"RightOfTheBarGivesTheMaximum", 1.02f, 61},
	{"TheMiddle", 0.5f, 31},
	{"AQuarter", 0.25f, 16},
};

INSTANTIATE_TEST_SUITE_P(Clicks, SliderClickTest, testing::ValuesIn(kClickCases),
	[](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

TEST_F(SliderTest, DraggingFollowsThePointerAndSendsOnRelease)
{
	{
		BAutolock lock(window);
		slider->SetModificationMessage(new BMessage('drag'));
	}
	Start();
	layer->MouseDown(BarPoint(0));
	layer->MouseMove(BarPoint(0.5f), B_PRIMARY_MOUSE_BUTTON);
	layer->MouseMove(BarPoint(2), B_PRIMARY_MOUSE_BUTTON);
	layer->MouseUp(BarPoint(2));
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Value(), 61);
	// Pressing at the left end keeps the value 1 and sends nothing. The moves to 31 and then to
	// 61, where the point far outside is clamped, send one 'drag' each, and the release sends the
	// final message.
	EXPECT_EQ(window->TakeCodes(), (std::vector<uint32>{'drag', 'drag', kTimer}));
}

TEST_F(SliderTest, ArrowKeysStepWhileFocused)
{
	Start();
	{
		BAutolock lock(window);
		slider->MakeFocus(true);
	}
	// Right and up each add one: 1, 2, 3. Left and down then go back to 2 and 1, and the last left
	// finds the minimum.
	layer->Key("\x1d");
	layer->Key("\x1e");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Value(), 3);
	layer->Key("\x1c");
	layer->Key("\x1f");
	layer->Key("\x1c");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Value(), 1);
	// Two steps up, two down; the step below the minimum sends nothing.
	EXPECT_EQ(window->TakeCodes().size(), 4u);
}

TEST_F(SliderTest, ShowsHashMarksAndBothLimitLabelsUnderTheBar)
{
	Start();
	BRect frame = FrameInWindow(slider);
	BRect bar;
	{
		BAutolock lock(window);
		bar = slider->BarFrame();
		bar = BRect(slider->ConvertToWindow(bar.LeftTop()),
			slider->ConvertToWindow(bar.RightBottom()));
	}
	EXPECT_GT(frame.Height(), 30) << "the slider grew to show its limit labels";
	// The first hash mark sits under the left end of the bar; the thumb
	// (at the minimum) covers that end itself.
	BRect belowThumb(bar.left + 20, bar.bottom + 5, bar.right, bar.bottom + 11);
	// The limit of 190 also counts greys that are too light for the default of 128, but still not
	// the panel's 216.
	EXPECT_GT(DarkPixels(belowThumb, 190), 5);
	// Limit labels under both ends, nothing in between.
	BRect labels(frame.left, bar.bottom + 12, frame.right, frame.bottom);
	// The middle third is narrowed by 5 pixels on each side, so that a label reaching slightly
	// over its third does not count as something in between.
	float third = labels.Width() / 3;
	EXPECT_GT(DarkPixels(BRect(labels.left, labels.top, labels.left + third, labels.bottom)), 10);
	EXPECT_GT(DarkPixels(BRect(labels.right - third, labels.top, labels.right, labels.bottom)), 10);
	EXPECT_EQ(DarkPixels(BRect(labels.left + third + 5, labels.top, labels.right - third - 5,
				  labels.bottom)),
		0);
}

}  // namespace
