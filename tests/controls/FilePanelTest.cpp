// BFilePanel as the user meets it: a window listing a folder, navigation,
// symbolic links, the path field, and the choice arriving at the
// application.
#include "ControlsWindow.h"

#include <Application.h>
#include <Entry.h>
#include <FilePanel.h>
#include <FilePanelList.h>
#include <RefFilter.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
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
		// The process id keeps the signatures of two test processes running at the same time
		// apart.
		return "application/x-vnd.pelk-file-panel-test-" + std::to_string(getpid());
	}

	// Runs in the application's thread, while the tests collect the refs from their own thread
	// through TakeRefs().
	void RefsReceived(BMessage* message) override { fRecord.Receive(*message); }

	void MessageReceived(BMessage* message) override
	{
		// The marker goes into the same record as the refs, in the order of arrival, and is kept
		// from the base class. Every other message takes its usual way.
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
	// The suite shares one application, since a process can have only one BApplication. The
	// environment is set before it is created, so that it already starts with the headless display
	// and a runtime folder of its own.
	static void SetUpTestSuite()
	{
		setenv("PELK_DISPLAY", "headless", 1);
		setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
		app = new RecordingApp;
		ASSERT_EQ(app->InitCheck(), B_OK);
		// Run() returns only when the application quits, so it gets a thread of its own and leaves
		// this one to the tests.
		appThread = std::thread([] { app->Run(); });
	}

	// Quitting the application with a panel still showing closes the
	// panel's window (the panel does not refuse like its close box does),
	// and the panel outlives its window safely.
	static void TearDownTestSuite()
	{
		// If the open panel kept the application from quitting, the join below would wait for
		// ever. The watchdog of the single tests is gone by now, so this step has its own.
		Watchdog watchdog(std::chrono::seconds(30), "quitting with a panel open");
		BFilePanel panel;
		panel.Show();
		// Without a panel really on screen, the quit below would prove nothing.
		ASSERT_TRUE(panel.IsShowing());
		app->PostMessage(B_QUIT_REQUESTED);
		// Once the thread has ended nothing runs in the application any more, so the panel's state
		// is final and the application can be deleted. The local panel is destroyed after that, at
		// the end of the method.
		appThread.join();
		EXPECT_FALSE(panel.IsShowing());
		delete app;
	}

	void SetUp() override
	{
		// The folder has one entry for each rule of the list: a folder with something in it, files
		// whose names differ in case, a hidden file, and a link to a folder and one to a file. It
		// must be complete before the panel is shown.
		std::filesystem::create_directory(folder / "sub");
		std::ofstream(folder / "sub" / "inner.wav") << "RIFF";
		std::ofstream(folder / "a.wav") << "RIFF";
		std::ofstream(folder / "B.aiff") << "FORM";
		std::ofstream(folder / ".hidden") << "";
		std::filesystem::create_directory_symlink(folder / "sub", folder / "link-to-sub");
		std::filesystem::create_symlink(folder / "a.wav", folder / "link-to-a");
		entry_ref start(folder.str().c_str());
		// With no target given, the choice goes to the application. The last argument makes the
		// panel hide after a choice, which the tests check.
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

	// The names in the order of the rows, ".." included. The lock keeps the window's thread from
	// changing the list in the middle of the loop.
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
		// EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
		EXPECT_GE(index, 0) << name << " is not listed";
		BRect row = list->RowFrame(index);
		return list->ConvertToWindow(BPoint(row.left + 40, (row.top + row.bottom) / 2));
	}

	// A double click is two presses at the same point, the second one with a click count of 2. The
	// point is worked out first, so the window is no longer locked when the events come in.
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

	// A failed ASSERT leaves only this method, and the calling test goes on with its own checks.
	void ClickButton(const char* name)
	{
		BPoint where;
		{
			// The lock ends with this block. Held any longer, it would keep the window's thread
			// from handling the click that Sync() waits for.
			BAutolock lock(window);
			BView* button = window->FindView(name);
			ASSERT_NE(button, nullptr);
			BRect bounds = button->Bounds();
			where = button->ConvertToWindow(BPoint(bounds.Width() / 2, bounds.Height() / 2));
		}
		layer->Click(where);
		ASSERT_TRUE(layer->Sync());
	}

	BTextControl* PathField()
	{
		BAutolock lock(window);
		return dynamic_cast<BTextControl*>(window->FindView("FilePanelPath"));
	}

	std::string FieldText()
	{
		BAutolock lock(window);
		return PathField()->Text();
	}

	std::string Message()
	{
		BAutolock lock(window);
		return dynamic_cast<BStringView*>(window->FindView("FilePanelMessage"))->Text();
	}

	// A click into the path field, all its text selected (Ctrl+A), and
	// keys; Enter then goes to the path.
	void TypeIntoPathField(const std::string& text)
	{
		BRect frame;
		{
			BAutolock lock(window);
			BTextView* input = PathField()->TextView();
			BRect bounds = input->Bounds();
			frame = BRect(input->ConvertToWindow(bounds.LeftTop()),
				input->ConvertToWindow(bounds.RightBottom()));
		}
		layer->Click(BPoint(frame.left + 20, (frame.top + frame.bottom) / 2));
		layer->Key("a", B_COMMAND_KEY);
		layer->Type(text.c_str());
		ASSERT_TRUE(layer->Sync());
	}

	void EnterPath(const std::string& text)
	{
		TypeIntoPathField(text);
		layer->Key("\n");
		ASSERT_TRUE(layer->Sync());
	}

	static std::vector<std::string> RefPaths(const std::vector<BMessage>& messages)
	{
		std::vector<std::string> paths;
		for (const BMessage& message : messages) {
			EXPECT_EQ(message.what, (uint32)B_REFS_RECEIVED);
			entry_ref ref;
			// FindRef() fails past the last ref, which ends the loop. A message with two refs
			// gives two paths, so an unexpected extra ref shows up in the comparison.
			for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; i++)
				paths.push_back(ref.path());
		}
		return paths;
	}

	static inline TempDir runtime{"pelk-panel-runtime"};
	static inline RecordingApp* app = nullptr;
	static inline std::thread appThread;

	Watchdog watchdog{std::chrono::seconds(60)};
	// Members are destroyed in reverse order, so the panel goes before the folder it lists.
	TempDir folder{"pelk-panel"};
	std::unique_ptr<BFilePanel> panel;
	// The window, its layer and the list belong to the panel and are valid only as long as it
	// lives.
	BWindow* window = nullptr;
	HeadlessWindow* layer = nullptr;
	FilePanelList* list = nullptr;
};

TEST_F(FilePanelTest, ListsFoldersFirstThenFilesWithoutHiddenOnes)
{
	EXPECT_EQ(Directory(), folder.str());
	// "a.wav" comes before "B.aiff", so case does not count: by byte values the capital B would be
	// first. The link to a folder stands among the folders, the link to a file among the files.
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
	// The six are "..", two folders and three files.
	EXPECT_EQ(Entries().size(), 6u);
}

TEST_F(FilePanelTest, ALinkToAFolderIsFollowedUnderItsOwnName)
{
	DoubleClick("link-to-sub");
	// Both names lead to the same entries, so only the path tells whether the link's own name was
	// kept.
	EXPECT_EQ(Directory(), (folder / "link-to-sub").string());
	EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "inner.wav"}));
	DoubleClick("..");
	EXPECT_EQ(Directory(), folder.str());
}

TEST_F(FilePanelTest, OpenSendsTheChosenFileToTheApplicationAndHides)
{
	layer->Click(RowPoint("a.wav"));
	// The row has to be selected before the button is pressed, as Open acts on the selection.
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
	// ClickButton() has waited for one pass already. This one leaves time for a message posted
	// while the click was handled, as in DoubleClick().
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Directory(), (folder / "sub").string());
	EXPECT_TRUE(app->TakeRefs().empty());
	EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, CancelSendsNothingAndHides)
{
	// A file is selected first, so that an empty result is due to Cancel and not to a missing
	// choice.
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
	// Showing it again proves that the close box only hid the window.
	panel->Show();
	EXPECT_TRUE(panel->IsShowing());
}

TEST_F(FilePanelTest, AMissingFolderIsReportedAndTheListKept)
{
	panel->SetPanelDirectory((folder / "gone").string().c_str());
	EXPECT_EQ(Directory(), folder.str());
	EXPECT_EQ(Entries().size(), 6u);
	BAutolock lock(window);
	BStringView* message = dynamic_cast<BStringView*>(window->FindView("FilePanelMessage"));
	ASSERT_NE(message, nullptr);
	EXPECT_NE(std::string(message->Text()).find("Cannot open"), std::string::npos)
		<< message->Text();
}

TEST_F(FilePanelTest, TheKeyboardChoosesToo)
{
	{
		BAutolock lock(window);
		// Starting one row above the link makes the arrow key count: if it did nothing, B.aiff
		// would arrive instead.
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

// The path field shows the folder shown, and follows the list.
TEST_F(FilePanelTest, ThePathFieldShowsTheFolderShown)
{
	EXPECT_EQ(FieldText(), folder.str());
	DoubleClick("sub");
	EXPECT_EQ(FieldText(), (folder / "sub").string());
	DoubleClick("..");
	EXPECT_EQ(FieldText(), folder.str());
	layer->Click(RowPoint("link-to-sub"));
	ASSERT_TRUE(layer->Sync());
	ClickButton("FilePanelOpen");
	EXPECT_EQ(FieldText(), (folder / "link-to-sub").string());
}

// A path typed into the field and Enter: a folder is shown, a file is
// chosen as Open chooses it in the list (sent, the panel hidden), and a
// path that is not there is said in the panel while nothing else changes
// (the typed text stays for the user to mend). Each case starts in the
// test's folder; "HOME" is the home folder.
TEST_F(FilePanelTest, EnterGoesToTheTypedPath)
{
	TempDir home{"pelk-panel-home"};
	std::ofstream(home / "tune.wav") << "RIFF";
	std::string savedHome = getenv("HOME") != nullptr ? getenv("HOME") : "";
	setenv("HOME", home.str().c_str(), 1);
	struct Case {
		std::string typed;
		std::string shows;   // the folder shown after Enter
		std::string chosen;  // the file sent, or empty
		std::string says;    // the start of the panel's message, or empty
	};
	const std::string in = folder.str();
	const std::vector<Case> cases = {
		{in + "/sub", in + "/sub", "", ""},
		{in + "/sub/", in + "/sub", "", ""},
		{in + "/a.wav", in, in + "/a.wav", ""},
		{in + "/link-to-a", in, in + "/link-to-a", ""},
		{in + "/sub/../B.aiff", in, in + "/B.aiff", ""},
		{"~/", home.str(), "", ""},
		{"~", home.str(), "", ""},
		{"~/tune.wav", in, home.str() + "/tune.wav", ""},
		{"sub", in + "/sub", "", ""},
		{"sub/inner.wav", in, in + "/sub/inner.wav", ""},
		{"link-to-sub/inner.wav", in, in + "/link-to-sub/inner.wav", ""},
		{"..", folder.path().parent_path().string(), "", ""},
		{".hidden", in, in + "/.hidden", ""},
		{"  sub/inner.wav ", in, in + "/sub/inner.wav", ""},
		{"", in, "", ""},
		{"gone", in, "", "Cannot open " + in + "/gone: No such file or directory"},
		{in + "/gone/a.wav", in, "", "Cannot open " + in + "/gone/a.wav: No such file"},
		{"a.wav/inner", in, "", "Cannot open " + in + "/a.wav/inner: Not a directory"},
		{"~/gone", in, "", "Cannot open " + home.str() + "/gone: No such file"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE("typed \"" + c.typed + "\"");
		panel->SetPanelDirectory(in.c_str());
		panel->Show();
		ASSERT_TRUE(layer->Sync());
		EnterPath(c.typed);
		EXPECT_EQ(Directory(), c.shows);
		std::vector<std::string> chosen = RefPaths(app->TakeRefs());
		EXPECT_EQ(chosen,
			c.chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.chosen});
		EXPECT_EQ(panel->IsShowing(), c.chosen.empty());
		EXPECT_EQ(Message().rfind(c.says, 0), 0u) << Message();
		if (!c.says.empty()) {
			EXPECT_EQ(FieldText(), c.typed) << "the typed path is kept";
			EXPECT_EQ(Entries().size(), 6u) << "the list is kept";
		} else if (c.chosen.empty()) {
			EXPECT_EQ(FieldText(), c.shows);
			EXPECT_TRUE(Message().empty()) << Message();
		}
	}
	setenv("HOME", savedHome.c_str(), 1);
}

// After a folder the field keeps the focus, its text selected: the next
// path replaces it. After a message, the next good path clears it.
TEST_F(FilePanelTest, TheFieldIsReadyForTheNextPath)
{
	EnterPath("gone");
	EXPECT_FALSE(Message().empty());
	EnterPath("sub");
	EXPECT_TRUE(Message().empty()) << Message();
	{
		BAutolock lock(window);
		BTextView* input = PathField()->TextView();
		EXPECT_EQ(window->CurrentFocus(), input);
		int32 start, end;
		input->GetSelection(&start, &end);
		EXPECT_EQ(start, 0);
		EXPECT_EQ(end, input->TextLength());
	}
	layer->Type("inner.wav");
	layer->Key("\n");
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(RefPaths(app->TakeRefs()),
		std::vector<std::string>{(folder / "sub" / "inner.wav").string()});
}

// A panel whose start folder is gone says so; a path typed then leads on,
// a relative one taken from the root, never from the process's own folder.
TEST_F(FilePanelTest, APanelStartedInAMissingFolderTakesATypedPath)
{
	entry_ref gone((folder / "gone").string().c_str());
	BFilePanel lost(B_OPEN_PANEL, nullptr, &gone);
	lost.Show();
	window = lost.Window();
	layer = dynamic_cast<HeadlessWindow*>(window->Layer());
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(Message().rfind("Cannot open " + (folder / "gone").string(), 0), 0u) << Message();
	EnterPath("sub");
	EXPECT_EQ(Message().rfind("Cannot open /sub:", 0), 0u) << Message();
	EnterPath((folder / "sub").string());
	entry_ref shown;
	lost.GetPanelDirectory(&shown);
	EXPECT_EQ(std::string(shown.path()), (folder / "sub").string());
}

// Ctrl+V pastes into the field as into any text field; a line break that
// came with the path (copied from a terminal) does not keep it from being
// found.
TEST_F(FilePanelTest, APastedPathIsFollowed)
{
	struct Case {
		std::string clipboard;
		std::string shows;
		std::string chosen;
	};
	for (const Case& c : {Case{(folder / "sub").string(), (folder / "sub").string(), ""},
			 Case{(folder / "sub" / "inner.wav").string() + "\n", folder.str(),
				 (folder / "sub" / "inner.wav").string()}}) {
		SCOPED_TRACE(c.clipboard);
		panel->SetPanelDirectory(folder.str().c_str());
		panel->Show();
		HeadlessBackend::Get()->SetClipboard(c.clipboard);
		TypeIntoPathField("");
		layer->Key("v", B_COMMAND_KEY);
		layer->Key("\n");
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(Directory(), c.shows);
		EXPECT_EQ(RefPaths(app->TakeRefs()),
			c.chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.chosen});
	}
}

// A path far longer than the field: typed, it is followed; the field shows
// its end, the folder's own name; a missing one's message, cut at the
// line's end, is whole in the line's tooltip; the list's ".." goes up.
TEST_F(FilePanelTest, ALongPathIsFollowedAndItsEndShows)
{
	std::filesystem::path deep = folder.path();
	for (int i = 0; i < 12; i++)
		deep /= "a-folder-with-a-rather-long-name-number-" + std::to_string(i);
	std::filesystem::create_directories(deep);
	std::ofstream(deep / "deep.wav") << "RIFF";
	ASSERT_GT(deep.string().size(), 500u);

	EnterPath(deep.string());
	EXPECT_EQ(Directory(), deep.string());
	EXPECT_EQ(FieldText(), deep.string());
	EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "deep.wav"}));
	{
		BAutolock lock(window);
		BTextView* input = PathField()->TextView();
		EXPECT_LE(input->PointAt(input->TextLength()).x, input->Bounds().right)
			<< "the end of the path is out of sight";
		EXPECT_LT(input->PointAt(0).x, 0) << "the start is scrolled away";
	}
	DoubleClick("..");
	EXPECT_EQ(FieldText(), deep.parent_path().string());
	{
		BAutolock lock(window);
		BTextView* input = PathField()->TextView();
		EXPECT_LE(input->PointAt(input->TextLength()).x, input->Bounds().right)
			<< "the end of the path is out of sight when the list moved";
	}

	std::string missing = (deep / "gone.wav").string();
	EnterPath(missing);
	BAutolock lock(window);
	BStringView* line = dynamic_cast<BStringView*>(window->FindView("FilePanelMessage"));
	EXPECT_GT(line->StringWidth(line->Text()), line->Bounds().Width());
	EXPECT_EQ(std::string(line->ToolTipText()), line->Text());
	EXPECT_NE(std::string(line->ToolTipText()).find(missing), std::string::npos);
}

// A file that the panel's filter keeps out of the list is not chosen by
// its path either.
TEST_F(FilePanelTest, ATypedFileMustPassThePanelsFilter)
{
	class WavOnly : public BRefFilter {
	public:
		bool Filter(const entry_ref* ref, BNode*, struct stat* st, const char*) override
		{
			return S_ISDIR(st->st_mode) || std::filesystem::path(ref->path()).extension() == ".wav";
		}
	} wavOnly;
	panel->SetRefFilter(&wavOnly);
	EnterPath("B.aiff");
	EXPECT_TRUE(app->TakeRefs().empty());
	EXPECT_TRUE(panel->IsShowing());
	EXPECT_NE(Message().find("not one of the files offered here"), std::string::npos) << Message();
	EnterPath("a.wav");
	EXPECT_EQ(RefPaths(app->TakeRefs()), std::vector<std::string>{(folder / "a.wav").string()});
	panel->SetRefFilter(nullptr);
}

// Tab goes from the field to the list, then to Cancel and Open, and round.
TEST_F(FilePanelTest, TabGoesFromTheFieldToTheListAndTheButtons)
{
	layer->Click(RowPoint("a.wav"));
	ASSERT_TRUE(layer->Sync());
	std::vector<BView*> order;
	{
		BAutolock lock(window);
		order = {PathField()->TextView(), list, window->FindView("FilePanelCancel"),
			window->FindView("FilePanelOpen"), PathField()->TextView()};
		PathField()->MakeFocus(true);
	}
	for (size_t i = 1; i < order.size(); i++) {
		layer->Key("\t");
		ASSERT_TRUE(layer->Sync());
		BAutolock lock(window);
		EXPECT_EQ(window->CurrentFocus(), order[i]) << "after Tab " << i;
	}
	layer->Key("\t", B_SHIFT_KEY);
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(window);
	EXPECT_EQ(window->CurrentFocus(), window->FindView("FilePanelOpen")) << "Shift+Tab goes back";
}

// The panel's views in window units.
struct PanelFrames {
	BRect bounds, field, list, message, cancel, open;
};

PanelFrames
FramesOf(BWindow* window)
{
	BAutolock lock(window);
	auto frame = [&](const char* name) {
		BView* view = window->FindView(name);
		BRect bounds = view->Bounds();
		return BRect(view->ConvertToWindow(bounds.LeftTop()),
			view->ConvertToWindow(bounds.RightBottom()));
	};
	return {window->Bounds(), frame("FilePanelPath"), frame("FilePanelList"),
		frame("FilePanelMessage"), frame("FilePanelCancel"), frame("FilePanelOpen")};
}

// Every view inside the window, the field above the list and as wide,
// the message line and the buttons below it, side by side.
void
ExpectApart(const PanelFrames& f)
{
	for (BRect view : {f.field, f.list, f.message, f.cancel, f.open})
		EXPECT_TRUE(f.bounds.Contains(view));
	EXPECT_LT(f.field.bottom, f.list.top);
	EXPECT_EQ(f.field.left, f.list.left);
	EXPECT_EQ(f.field.right, f.list.right);
	EXPECT_LT(f.list.top + 40, f.list.bottom) << "no room for the list";
	EXPECT_LT(f.list.bottom, f.cancel.top);
	EXPECT_LT(f.list.bottom, f.message.top);
	EXPECT_LT(f.message.left + 40, f.message.right) << "no room for a message";
	EXPECT_LT(f.message.right, f.cancel.left);
	EXPECT_LT(f.cancel.right, f.open.left);
}

// At every scale, and with the desktop's larger text, the path field sits
// above the list, as wide, tall enough for its text, and nothing overlaps
// or leaves the window, at its size and its smallest; a picture of each
// goes to test-output/controls.
TEST_F(FilePanelTest, TheLayoutFitsAtEveryScale)
{
	struct Case {
		const char* name;
		DisplayScale scale;
	};
	for (const Case& c : {Case{"1", {1, 1}}, Case{"1.5", {1.5, 1}}, Case{"2", {2, 1}},
			 Case{"2-text-1.5", {2, 1.5}}}) {
		SCOPED_TRACE(c.name);
		HeadlessBackend::Get()->SetScale(c.scale);
		entry_ref start(folder.str().c_str());
		BFilePanel scaled(B_OPEN_PANEL, nullptr, &start);
		scaled.Show();
		BWindow* shown = scaled.Window();
		HeadlessWindow* scaledLayer = dynamic_cast<HeadlessWindow*>(shown->Layer());
		ASSERT_TRUE(scaledLayer->Sync());
		EXPECT_EQ(scaledLayer->Scale(), c.scale.scale);

		PanelFrames f = FramesOf(shown);
		ExpectApart(f);
		{
			BAutolock lock(shown);
			BTextControl* field = dynamic_cast<BTextControl*>(shown->FindView("FilePanelPath"));
			font_height height;
			field->GetFontHeight(&height);
			EXPECT_GE(field->TextView()->Bounds().Height() + 1, height.ascent + height.descent);
		}

		// In device pixels: the field's white inside with the path's
		// letters in it, and the panel's grey between the field and the list.
		double scale = c.scale.scale;
		BRect inside((f.field.left + 4) * scale, (f.field.top + 4) * scale,
			(f.field.right - 4) * scale, (f.field.bottom - 4) * scale);
		expectColor(scaledLayer->PixelAt((int)inside.right, (int)inside.top), {255, 255, 255, 255});
		EXPECT_GT(darkPixels(scaledLayer, inside), 20) << "no path in the field";
		int between = (int)(((f.field.bottom + f.list.top) / 2) * scale);
		expectColor(scaledLayer->PixelAt((int)(f.list.left * scale) + 40, between),
			{216, 216, 216, 255});

		const char* binary = std::getenv("PELK_BINARY_DIR");
		if (binary != nullptr) {
			std::filesystem::path pictures =
				std::filesystem::path(binary) / "test-output" / "controls";
			std::filesystem::create_directories(pictures);
			std::string name = std::string("FilePanel-at-") + c.name + ".png";
			EXPECT_EQ(scaledLayer->SaveImage((pictures / name).c_str()), B_OK);
		}

		// Made as small as it may be, the panel still holds them apart.
		scaledLayer->Resize(1, 1);
		ASSERT_TRUE(scaledLayer->Sync());
		PanelFrames smallest = FramesOf(shown);
		EXPECT_LT(smallest.bounds.Width(), f.bounds.Width());
		EXPECT_LT(smallest.bounds.Height(), f.bounds.Height());
		ExpectApart(smallest);
	}
	HeadlessBackend::Get()->SetScale(DisplayScale{});
}

}  // namespace
