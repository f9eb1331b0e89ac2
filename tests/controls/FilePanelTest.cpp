// BFilePanel as the user meets it: a window listing a folder, navigation,
// symbolic links, and the choice arriving at the application.
#include "ControlsWindow.h"

#include <Application.h>
#include <Entry.h>
#include <FilePanel.h>
#include <FilePanelList.h>
#include <StringView.h>
#include <headless/HeadlessBackend.h>

#include <TempDir.h>

#include <unistd.h>

#include <fstream>
#include <thread>

using namespace pelk::test;

namespace {

// Records the refs that reach the application.
class RecordingApp : public BApplication {
public:
	RecordingApp() : BApplication(Signature().c_str()) {}

	static std::string Signature()
	{
		return "application/x-vnd.pelk-file-panel-test-" + std::to_string(getpid());
	}

	void RefsReceived(BMessage* message) override { fRecord.Receive(*message); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == MessageRecord::kMarker)
			fRecord.Receive(*message);
		else
			BApplication::MessageReceived(message);
	}

	std::vector<BMessage> TakeRefs() { return fRecord.Take(this); }

private:
	MessageRecord fRecord;
};

class FilePanelTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		setenv("PELK_DISPLAY", "headless", 1);
		setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
		app = new RecordingApp;
		ASSERT_EQ(app->InitCheck(), B_OK);
		appThread = std::thread([] { app->Run(); });
	}

	// Quitting the application with a panel still showing closes the
	// panel's window (the panel does not refuse like its close box does),
	// and the panel outlives its window safely.
	static void TearDownTestSuite()
	{
		Watchdog watchdog(std::chrono::seconds(30), "quitting with a panel open");
		BFilePanel panel;
		panel.Show();
		ASSERT_TRUE(panel.IsShowing());
		app->PostMessage(B_QUIT_REQUESTED);
		appThread.join();
		EXPECT_FALSE(panel.IsShowing());
		delete app;
	}

	void SetUp() override
	{
		std::filesystem::create_directory(folder / "sub");
		std::ofstream(folder / "sub" / "inner.wav") << "RIFF";
		std::ofstream(folder / "a.wav") << "RIFF";
		std::ofstream(folder / "B.aiff") << "FORM";
		std::ofstream(folder / ".hidden") << "";
		std::filesystem::create_directory_symlink(folder / "sub", folder / "link-to-sub");
		std::filesystem::create_symlink(folder / "a.wav", folder / "link-to-a");
		entry_ref start(folder.str().c_str());
		panel = std::make_unique<BFilePanel>(B_OPEN_PANEL, nullptr, &start, 0, false, nullptr,
			nullptr, false, true);
		panel->Show();
		window = panel->Window();
		layer = dynamic_cast<HeadlessWindow*>(window->Layer());
		ASSERT_NE(layer, nullptr);
		ASSERT_TRUE(layer->Sync());
		BAutolock lock(window);
		list = dynamic_cast<FilePanelList*>(window->FindView("FilePanelList"));
		ASSERT_NE(list, nullptr);
	}

	std::vector<std::string> Entries()
	{
		BAutolock lock(window);
		std::vector<std::string> names;
		for (int32 i = 0; i < list->CountEntries(); i++)
			names.push_back(list->EntryName(i));
		return names;
	}

	std::string Directory()
	{
		entry_ref ref;
		panel->GetPanelDirectory(&ref);
		return ref.path();
	}

	BPoint RowPoint(const char* name)
	{
		BAutolock lock(window);
		int32 index = list->IndexOf(name);
		EXPECT_GE(index, 0) << name << " is not listed";
		BRect row = list->RowFrame(index);
		return list->ConvertToWindow(BPoint(row.left + 40, (row.top + row.bottom) / 2));
	}

	void DoubleClick(const char* name)
	{
		BPoint where = RowPoint(name);
		layer->MouseDown(where, B_PRIMARY_MOUSE_BUTTON, 1);
		layer->MouseUp(where);
		layer->MouseDown(where, B_PRIMARY_MOUSE_BUTTON, 2);
		layer->MouseUp(where);
		ASSERT_TRUE(layer->Sync());
		// The list posts its invocation; a second pass handles it.
		ASSERT_TRUE(layer->Sync());
	}

	void ClickButton(const char* name)
	{
		BPoint where;
		{
			BAutolock lock(window);
			BView* button = window->FindView(name);
			ASSERT_NE(button, nullptr);
			BRect bounds = button->Bounds();
			where = button->ConvertToWindow(BPoint(bounds.Width() / 2, bounds.Height() / 2));
		}
		layer->Click(where);
		ASSERT_TRUE(layer->Sync());
	}

	static std::vector<std::string> RefPaths(const std::vector<BMessage>& messages)
	{
		std::vector<std::string> paths;
		for (const BMessage& message : messages) {
			EXPECT_EQ(message.what, (uint32)B_REFS_RECEIVED);
			entry_ref ref;
			for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++)
				paths.push_back(ref.path());
		}
		return paths;
	}

	static inline TempDir runtime{"pelk-panel-runtime"};
	static inline RecordingApp* app = nullptr;
	static inline std::thread appThread;

	Watchdog watchdog{std::chrono::seconds(60)};
	TempDir folder{"pelk-panel"};
	std::unique_ptr<BFilePanel> panel;
	BWindow* window = nullptr;
	HeadlessWindow* layer = nullptr;
	FilePanelList* list = nullptr;
};

TEST_F(FilePanelTest, ListsFoldersFirstThenFilesWithoutHiddenOnes)
{
	EXPECT_EQ(Directory(), folder.str());
	EXPECT_EQ(Entries(),
		(std::vector<std::string>{"..", "link-to-sub", "sub", "a.wav", "B.aiff", "link-to-a"}));
	BAutolock lock(window);
	EXPECT_TRUE(list->IsFolder(list->IndexOf("link-to-sub")));
	EXPECT_TRUE(list->IsLink(list->IndexOf("link-to-sub")));
	EXPECT_FALSE(list->IsFolder(list->IndexOf("link-to-a")));
	EXPECT_TRUE(list->IsLink(list->IndexOf("link-to-a")));
}

TEST_F(FilePanelTest, DoubleClicksGoIntoAFolderAndOutAgain)
{
	DoubleClick("sub");
	EXPECT_EQ(Directory(), (folder / "sub").string());
	EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "inner.wav"}));
	DoubleClick("..");
	EXPECT_EQ(Directory(), folder.str());
	EXPECT_EQ(Entries().size(), 6u);
}

TEST_F(FilePanelTest, ALinkToAFolderIsFollowedUnderItsOwnName)
{
	DoubleClick("link-to-sub");
	EXPECT_EQ(Directory(), (folder / "link-to-sub").string());
	EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "inner.wav"}));
	DoubleClick("..");
	EXPECT_EQ(Directory(), folder.str());
}

TEST_F(FilePanelTest, OpenSendsTheChosenFileToTheApplicationAndHides)
{
	layer->Click(RowPoint("a.wav"));
	ASSERT_TRUE(layer->Sync());
	ClickButton("FilePanelOpen");
	EXPECT_EQ(RefPaths(app->TakeRefs()), std::vector<std::string>{(folder / "a.wav").string()});
	EXPECT_FALSE(panel->IsShowing());
	// Shown again, it works again.
	panel->Show();
	EXPECT_TRUE(panel->IsShowing());
	DoubleClick("B.aiff");
	EXPECT_EQ(RefPaths(app->TakeRefs()), std::vector<std::string>{(folder / "B.aiff").string()});
}

TEST_F(FilePanelTest, ALinkToAFileIsDeliveredAsNamed)
{
	DoubleClick("link-to-a");
	EXPECT_EQ(RefPaths(app->TakeRefs()), std::vector<std::string>{(folder / "link-to-a").string()});
}

TEST_F(FilePanelTest, OpenOnAFolderGoesIntoIt)
{
	layer->Click(RowPoint("sub"));
	ASSERT_TRUE(layer->Sync());
	ClickButton("FilePanelOpen");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Directory(), (folder / "sub").string());
	EXPECT_TRUE(app->TakeRefs().empty());
	EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, CancelSendsNothingAndHides)
{
	layer->Click(RowPoint("a.wav"));
	ASSERT_TRUE(layer->Sync());
	ClickButton("FilePanelCancel");
	EXPECT_TRUE(app->TakeRefs().empty());
	EXPECT_FALSE(panel->IsShowing());
}

TEST_F(FilePanelTest, TheCloseBoxHidesThePanel)
{
	layer->CloseBox();
	ASSERT_TRUE(layer->Sync());
	EXPECT_FALSE(panel->IsShowing());
	EXPECT_TRUE(app->TakeRefs().empty());
	panel->Show();
	EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, AMissingFolderIsReportedAndTheListKept)
{
	panel->SetPanelDirectory((folder / "gone").string().c_str());
	EXPECT_EQ(Directory(), folder.str());
	EXPECT_EQ(Entries().size(), 6u);
	BAutolock lock(window);
	BStringView* path = dynamic_cast<BStringView*>(window->FindView("FilePanelPath"));
	ASSERT_NE(path, nullptr);
	EXPECT_NE(std::string(path->Text()).find("Cannot open"), std::string::npos) << path->Text();
}

TEST_F(FilePanelTest, TheKeyboardChoosesToo)
{
	{
		BAutolock lock(window);
		list->Select(list->IndexOf("B.aiff"));
	}
	layer->Key("\x1f");  // down to link-to-a
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(RefPaths(app->TakeRefs()), std::vector<std::string>{(folder / "link-to-a").string()});
}

// Typing the first letters of a name selects the first entry with them,
// whatever their case; after a pause of more than a second the letters
// begin a new name.
TEST_F(FilePanelTest, TypingTheFirstLettersSelectsTheEntry)
{
	struct Typed {
		const char* letters;
		const char* selected;
	};
	for (const Typed& typed : {Typed{"b", "B.aiff"}, Typed{"su", "sub"},
			 Typed{"LINK", "link-to-sub"}, Typed{"link-to-a", "link-to-a"}}) {
		SCOPED_TRACE(typed.letters);
		snooze(1100000);
		layer->Type(typed.letters);
		ASSERT_TRUE(layer->Sync());
		BAutolock lock(window);
		EXPECT_EQ(list->CurrentSelection(), list->IndexOf(typed.selected));
	}
	layer->Type("s");  // "link-to-as": no such name, the selection stays
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(window);
		EXPECT_EQ(list->CurrentSelection(), list->IndexOf("link-to-a"));
	}
	snooze(1100000);
	layer->Type("a");
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(window);
	EXPECT_EQ(list->CurrentSelection(), list->IndexOf("a.wav"));
}

// The mouse wheel over the list scrolls it, three rows a step, and no
// further than its ends.
TEST_F(FilePanelTest, TheMouseWheelScrollsTheList)
{
	for (int i = 0; i < 40; i++)
		std::ofstream(folder / ("sound-" + std::to_string(100 + i) + ".wav")) << "RIFF";
	BPoint middle;
	float firstTop;
	{
		BAutolock lock(window);
		ASSERT_EQ(list->Read(folder.str().c_str()), B_OK);
		firstTop = list->RowFrame(0).top;
		BRect bounds = list->Bounds();
		middle = list->ConvertToWindow(BPoint(bounds.Width() / 3, bounds.Height() / 2));
	}
	auto rowHeight = [&] {
		BAutolock lock(window);
		return list->RowFrame(1).top - list->RowFrame(0).top;
	};
	auto firstRowTop = [&] {
		BAutolock lock(window);
		return list->RowFrame(0).top;
	};
	layer->Wheel(middle, 2);
	ASSERT_TRUE(layer->Sync());
	EXPECT_FLOAT_EQ(firstRowTop(), firstTop - 6 * rowHeight());
	layer->Wheel(middle, -1);
	ASSERT_TRUE(layer->Sync());
	EXPECT_FLOAT_EQ(firstRowTop(), firstTop - 3 * rowHeight());
	layer->Wheel(middle, -5);
	ASSERT_TRUE(layer->Sync());
	EXPECT_FLOAT_EQ(firstRowTop(), firstTop) << "scrolled above the first row";
}

}  // namespace
