// The main view of the running program, off screen: its controls where and
// as they belong, the pulse, resizing, cut host names and the links badge.
#include "AppRunner.h"
#include "Watchdog.h"

#include <BetterScrollView.h>
#include <Box.h>
#include <CLVColumn.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <MessageFilter.h>
#include <OS.h>
#include <PopUpMenu.h>

#include "pelkQRVView.h"

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const std::vector<Mailbox> kThree = {
	{"pop.example.com", "alice", "", 5, "", ""},
	{"mail.example.org", "bob", "", 5, "", ""},
	{"imap.example.net", "carol", "", 5, "", ""},
};

void
expectFrame(BView* view, BRect expected)
{
	ASSERT_NE(view, nullptr);
	BRect frame = view->Frame();
	EXPECT_EQ(frame.left, expected.left) << view->Name();
	EXPECT_EQ(frame.top, expected.top) << view->Name();
	EXPECT_EQ(frame.right, expected.right) << view->Name();
	EXPECT_EQ(frame.bottom, expected.bottom) << view->Name();
}

void
expectColor(rgb_color color, uint8 red, uint8 green, uint8 blue)
{
	EXPECT_EQ(color.red, red);
	EXPECT_EQ(color.green, green);
	EXPECT_EQ(color.blue, blue);
}

// Direct children of the main view of one kind, in order.
template <class Kind>
std::vector<Kind*>
childrenOf(BView* parent)
{
	std::vector<Kind*> found;
	for (int32 i = 0; BView* child = parent->ChildAt(i); i++) {
		if (Kind* kind = dynamic_cast<Kind*>(child))
			found.push_back(kind);
	}
	return found;
}

class MainView : public testing::Test {
protected:
	void start(const std::vector<Mailbox>& boxes)
	{
		writeSettings(env.settingsFile(), boxes, (int32)boxes.size());
		app = std::make_unique<AppRunner>();
		window = app->mainWindow();
		ASSERT_NE(window, nullptr);
		layer = app->mainLayer();
		// Every row is checked once at the start; the trace begins after.
		app->waitForStartChecks();
		capture = std::make_unique<StdoutCapture>(env.root() / "home" / "stdout.txt");
	}
	void TearDown() override
	{
		if (app && !app->finished())
			app->quit();
	}

	// The view tree, read with the window locked.
	template <class Visit> void locked(Visit visit)
	{
		ASSERT_TRUE(window->Lock());
		visit(window->topView);
		window->Unlock();
	}

	// One pulse of the main window ("Check Now"), and the end of the check
	// threads it started.
	void pulse()
	{
		// The loopers' own threads stay; check threads come and go.
		const int32 loopers = count_running_threads();
		BMessage checkNow('FlMn');
		checkNow.AddInt32("index", 0);
		window->PostMessage(&checkNow);
		ASSERT_TRUE(layer->Sync());
		ASSERT_TRUE(waitFor([loopers] { return count_running_threads() == loopers; }));
	}

	std::vector<int32> ticks()
	{
		std::vector<int32> counts;
		app->withList([&](ColumnListView* list) {
			for (int32 i = 0; i < list->CountItems(); i++) {
				pelkMailServer* server = static_cast<pelkMailServer*>(list->ItemAt(i));
				server->locker.Lock();
				counts.push_back(server->tickCounter);
				server->locker.Unlock();
			}
		});
		return counts;
	}

	Watchdog watchdog{90s};
	AppEnvironment env;
	std::unique_ptr<StdoutCapture> capture;
	std::unique_ptr<AppRunner> app;
	pelkWindow* window = nullptr;
	HeadlessWindow* layer = nullptr;
};

}  // namespace

TEST_F(MainView, ControlsAtTheirFrames)
{
	start(kThree);
	locked([](pelkTopView* top) {
		EXPECT_STREQ(top->Name(), "mainView");
		expectFrame(top, BRect(0, 0, 200, 380));
		expectColor(top->ViewColor(), 216, 216, 216);

		BMenuBar* bar = dynamic_cast<BMenuBar*>(top->FindView("menu"));
		ASSERT_EQ(bar, top->menuBar);
		EXPECT_EQ(bar->Frame().LeftTop(), BPoint(0, 0));
		EXPECT_EQ(bar->Frame().right, 200);
		ASSERT_EQ(bar->CountItems(), 1);
		BMenu* file = bar->ItemAt(0)->Submenu();
		ASSERT_NE(file, nullptr);
		EXPECT_STREQ(bar->ItemAt(0)->Label(), "File");
		ASSERT_EQ(file->CountItems(), 2);
		EXPECT_STREQ(file->ItemAt(0)->Label(), "Check Now");
		EXPECT_STREQ(file->ItemAt(1)->Label(), "Quit");
		EXPECT_EQ(file->ItemAt(0)->Message()->what, (uint32)'FlMn');
		EXPECT_EQ(file->ItemAt(1)->Message()->what, (uint32)'FlMn');

		// The list's frame holds the header and the rows; its container
		// frames them with its border.
		ColumnListView* list = top->serverList;
		BView* container = list->Parent();
		ASSERT_NE(container, nullptr);
		EXPECT_EQ(container->Parent(), top);
		float border = BetterScrollView::BorderSize(B_FANCY_BORDER);
		expectFrame(container, BRect(5 - border, 25 - border, 195 + border, 325 + border));
		EXPECT_EQ(container->ResizingMode(), (uint32)B_FOLLOW_TOP_BOTTOM);
		ASSERT_EQ(list->CountColumns(), 3);
		const struct {
			const char* label;
			float width, minWidth;
			uint32 flags;
		} columns[] = {{"Server", 105, 100, 0xC00}, {"New", 40, 40, 0}, {"Total", 45, 40, 0}};
		for (int32 i = 0; i < 3; i++) {
			EXPECT_STREQ(list->ColumnAt(i)->GetLabel(), columns[i].label);
			EXPECT_EQ(list->ColumnAt(i)->Width(), columns[i].width);
			EXPECT_EQ(list->ColumnAt(i)->MinWidth(), columns[i].minWidth);
			EXPECT_EQ(list->ColumnAt(i)->Flags(), columns[i].flags);
		}
		EXPECT_EQ(list->InvocationMessage()->what, (uint32)'Cmnd');
		ASSERT_EQ(list->CountItems(), 3);
		EXPECT_STREQ(static_cast<pelkMailServer*>(list->ItemAt(1))->GetColumnContentText(0),
			"mail.example.org");

		std::vector<BButton*> buttons = childrenOf<BButton>(top);
		ASSERT_EQ(buttons.size(), 3u);
		const struct {
			const char* label;
			BRect frame;
			uint32 code;
		} expected[] = {{"Add", BRect(3, 330, 48, 350), 'AdSv'},
			{"Remove", BRect(50, 330, 125, 350), 'RmSv'},
			{"Edit", BRect(127, 330, 197, 350), 'EdSv'}};
		for (size_t i = 0; i < 3; i++) {
			EXPECT_STREQ(buttons[i]->Label(), expected[i].label);
			expectFrame(buttons[i], expected[i].frame);
			EXPECT_EQ(buttons[i]->Message()->what, expected[i].code);
			EXPECT_EQ(buttons[i]->ResizingMode(), (uint32)B_FOLLOW_BOTTOM);
		}

		std::vector<BBox*> outer = childrenOf<BBox>(top);
		ASSERT_EQ(outer.size(), 1u);
		expectFrame(outer[0], BRect(-5, 361, 202, 382));
		std::vector<BBox*> inner = childrenOf<BBox>(outer[0]);
		ASSERT_EQ(inner.size(), 2u);
		expectFrame(inner[0], BRect(6, 2, 150, 19));
		expectFrame(inner[1], BRect(152, 2, 205, 19));
		for (BBox* box : {outer[0], inner[0], inner[1]})
			EXPECT_EQ(box->Border(), B_FANCY_BORDER);

		ASSERT_EQ(inner[0]->ChildAt(0), top->statusView);
		expectFrame(top->statusView, BRect(1, 1, 140, 15));
		// Built with "Waiting . . ."; the checks of the start end with theirs.
		EXPECT_STREQ(top->statusView->Text(), "Waiting...");
		expectColor(top->statusView->ViewColor(), 100, 100, 100);

		pelkQRVView* badge = dynamic_cast<pelkQRVView*>(inner[1]->ChildAt(0));
		ASSERT_NE(badge, nullptr);
		EXPECT_STREQ(badge->Name(), "QRV");
		expectFrame(badge, BRect(1, 1, 50, 15));
		expectColor(badge->ViewColor(), 232, 232, 232);
		EXPECT_EQ(badge->ResizingMode(), (uint32)B_FOLLOW_BOTTOM);
	});
	// What is drawn: the status line's and the badge's backgrounds, in
	// window coordinates (outer box at (-5, 361), inner boxes inside it).
	expectColor(layer->PixelAt(-5 + 6 + 1 + 120, 361 + 2 + 1 + 12), 100, 100, 100);
	expectColor(layer->PixelAt(-5 + 152 + 1 + 5, 361 + 2 + 1 + 7), 232, 232, 232);
}

// A pulse writes its trace, gives every row one tick, starts no check at
// interval 5 and redraws the list; paused, it only writes its trace.
TEST_F(MainView, PulseTicksEveryRowUnlessPaused)
{
	start(kThree);
	int32 presents = layer->PresentCount();
	pulse();
	EXPECT_EQ(capture->count("--Pulse\n"), 1u);
	EXPECT_EQ(capture->count("checkMail()\n"), 3u);
	EXPECT_EQ(ticks(), (std::vector<int32>{1, 1, 1}));
	EXPECT_GT(layer->PresentCount(), presents);

	locked([](pelkTopView* top) { top->paused = true; });
	presents = layer->PresentCount();
	pulse();
	EXPECT_EQ(capture->count("--Pulse\n"), 2u);
	EXPECT_EQ(capture->count("checkMail()\n"), 3u);
	EXPECT_EQ(ticks(), (std::vector<int32>{1, 1, 1}));
	EXPECT_EQ(layer->PresentCount(), presents);

	locked([](pelkTopView* top) { top->paused = false; });
	pulse();
	EXPECT_EQ(ticks(), (std::vector<int32>{2, 2, 2}));
}

TEST_F(MainView, PulseOnAnEmptyListStartsNoThread)
{
	start({});
	int32 presents = layer->PresentCount();
	pulse();
	EXPECT_EQ(capture->count("--Pulse\n"), 1u);
	EXPECT_EQ(capture->count("checkMail()\n"), 0u);
	EXPECT_GT(layer->PresentCount(), presents);
}

// A taller window: the list grows downwards, buttons and status area move
// with the bottom edge, the menu bar stays.
TEST_F(MainView, TallerWindowStretchesTheList)
{
	start(kThree);
	BRect menu, container, button, status;
	locked([&](pelkTopView* top) {
		menu = top->menuBar->Frame();
		container = top->serverList->Parent()->Frame();
		button = childrenOf<BButton>(top)[1]->Frame();
		status = childrenOf<BBox>(top)[0]->Frame();
	});
	layer->Resize(layer->Width(), layer->Height() + 100);
	ASSERT_TRUE(layer->Sync());
	locked([&](pelkTopView* top) {
		expectFrame(top->menuBar, menu);
		expectFrame(top->serverList->Parent(),
			BRect(container.left, container.top, container.right, container.bottom + 100));
		expectFrame(childrenOf<BButton>(top)[1],
			BRect(button.left, button.top + 100, button.right, button.bottom + 100));
		expectFrame(childrenOf<BBox>(top)[0],
			BRect(status.left, status.top + 100, status.right, status.bottom + 100));
	});
}

// A host name wider than its column is cut with "...", and cut anew when
// the column's width changes.
TEST_F(MainView, LongHostNameIsCutToItsColumn)
{
	const std::string host = "a-very-long-host-name.mail.example.com";
	start({{host, "dave", "", 5, "", ""}});
	std::string narrow, wide;
	locked([&](pelkTopView* top) {
		pelkMailServer* row = static_cast<pelkMailServer*>(top->serverList->ItemAt(0));
		narrow = row->GetColumnDisplayText(0);
		top->serverList->ColumnAt(0)->SetWidth(160);
	});
	ASSERT_TRUE(layer->Sync());
	locked([&](pelkTopView* top) {
		pelkMailServer* row = static_cast<pelkMailServer*>(top->serverList->ItemAt(0));
		wide = row->GetColumnDisplayText(0);
		EXPECT_STREQ(row->GetColumnContentText(0), host.c_str());
		EXPECT_LE(top->StringWidth(narrow.c_str()), 105);
	});
	ASSERT_GE(narrow.size(), 4u);
	EXPECT_EQ(narrow.substr(narrow.size() - 3), "...");
	EXPECT_EQ(host.compare(0, narrow.size() - 3, narrow, 0, narrow.size() - 3), 0) << narrow;
	EXPECT_GT(wide.size(), narrow.size()) << wide;
}

namespace {

// Keeps the link codes that reach the main window instead of opening pages.
class LinkRecorder : public BMessageFilter {
public:
	LinkRecorder() : BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE) {}
	filter_result Filter(BMessage* message, BHandler**) override
	{
		for (uint32 code : {'QRVw', 'Lumo', 'Bggr', 'BeNw', 'BeWb'}) {
			if (message->what == code) {
				std::lock_guard<std::mutex> lock(fLock);
				fCodes.push_back(code);
				fFieldCounts.push_back(message->CountNames(B_ANY_TYPE));
				return B_SKIP_MESSAGE;
			}
		}
		return B_DISPATCH_MESSAGE;
	}
	std::vector<uint32> codes()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fCodes;
	}
	std::vector<int32> fieldCounts()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fFieldCounts;
	}

private:
	std::mutex fLock;
	std::vector<uint32> fCodes;
	std::vector<int32> fFieldCounts;
};

}  // namespace

// Every choice in the badge's menu posts its code alone, once; dismissing
// the menu posts nothing.
TEST_F(MainView, BadgeMenuPostsOneCodeOnlyMessagePerChoice)
{
	start(kThree);
	LinkRecorder* recorder = new LinkRecorder;
	locked([&](pelkTopView*) { window->AddCommonFilter(recorder); });
	const BPoint badge(-5 + 152 + 1 + 20, 361 + 2 + 1 + 7);

	// Opens the menu and clicks the item at index, or outside the menu
	// (index -1), or presses Escape (index -2).
	auto choose = [&](int32 index) {
		layer->Click(badge);
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		ASSERT_TRUE(popup->Sync());
		BPoint where(-20, -20);
		if (index >= 0) {
			BWindow* menuWindow = nullptr;
			for (int32 i = 0; BWindow* w = be_app->WindowAt(i); i++) {
				if (w->Layer() == popup)
					menuWindow = w;
			}
			ASSERT_NE(menuWindow, nullptr);
			ASSERT_TRUE(menuWindow->Lock());
			BMenu* menu = dynamic_cast<BMenu*>(menuWindow->ChildAt(0));
			ASSERT_NE(menu, nullptr);
			ASSERT_EQ(menu->CountItems(), 5);
			BRect item = menu->ItemAt(index)->Frame();
			where = menu->ConvertToWindow(
				BPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2));
			menuWindow->Unlock();
		}
		if (index == -2)
			popup->Key("\x1b", 0, 0);
		else
			popup->Click(where);
		ASSERT_TRUE(waitFor([] { return HeadlessBackend::Get()->WaitForPopup(0) == nullptr; }));
		ASSERT_TRUE(layer->Sync());
	};

	choose(4);
	EXPECT_EQ(recorder->codes(), std::vector<uint32>{'BeWb'});
	choose(-1);
	choose(-2);
	EXPECT_EQ(recorder->codes(), std::vector<uint32>{'BeWb'});
	for (int32 index = 0; index < 5; index++)
		choose(index);
	choose(0);
	EXPECT_EQ(recorder->codes(),
		(std::vector<uint32>{'BeWb', 'QRVw', 'Lumo', 'Bggr', 'BeNw', 'BeWb', 'QRVw'}));
	EXPECT_EQ(recorder->fieldCounts(), std::vector<int32>(7, 0));
}

// The main view with three mailboxes, as a picture for a person to look at.
TEST_F(MainView, Screenshot)
{
	start(kThree);
	const char* binary = getenv("PELK_BINARY_DIR");
	std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-output";
	std::filesystem::create_directories(folder);
	std::filesystem::path picture = folder / "mainview.png";
	ASSERT_EQ(layer->SaveImage(picture.c_str()), B_OK);
	EXPECT_GT(std::filesystem::file_size(picture), 0u);
}
