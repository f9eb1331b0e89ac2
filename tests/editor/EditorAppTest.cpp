// The file chosen for the editor's "Audio Alert" arrives through the
// application, in the running program: from the editor's own file panel and
// as B_REFS_RECEIVED from outside, with and without an editor to take it.
#include "ProgramDriver.h"

#include <Entry.h>
#include <FilePanel.h>
#include <FilePanelList.h>

#include <Watchdog.h>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

class EditorInTheProgram : public testing::Test {
protected:
	void SetUp() override
	{
		std::ofstream(folder() / "ding.wav") << "RIFF";
		std::ofstream(folder() / "dong.wav") << "RIFF";
		std::filesystem::create_symlink(folder() / "ding.wav", folder() / "link.wav");
		app = std::make_unique<AppRunner>();
		window = app->mainWindow();
		ASSERT_NE(window, nullptr);
	}

	void TearDown() override
	{
		if (app != nullptr && !app->finished())
			app->quit();
	}

	// Where the file panel starts: the home folder.
	std::filesystem::path folder() const { return env.root() / "home"; }

	static void postRefs(const std::vector<std::filesystem::path>& paths)
	{
		BMessage refs(B_REFS_RECEIVED);
		for (const std::filesystem::path& path : paths) {
			entry_ref ref(path.c_str());
			refs.AddRef("refs", &ref);
		}
		be_app->PostMessage(&refs);
	}

	// Waits until the application has handled what was posted to it
	// before: it saves on 'SvSr', which it handles in order.
	void syncApplication()
	{
		std::filesystem::remove(env.settingsFile());
		be_app->PostMessage('SvSr');
		ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(env.settingsFile()); }));
	}

	std::string soundOf(pelkServerWindow* editor)
	{
		return textOf(editor, editor->serverView->soundControl);
	}

	Watchdog watchdog{90s};
	AppEnvironment env;
	std::unique_ptr<AppRunner> app;
	pelkWindow* window = nullptr;
};

TEST_F(EditorInTheProgram, TheFileChosenInThePanelBecomesTheAudioAlert)
{
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	typeInto(editor, editor->serverView->hostControl, "pop.example.org");
	typeInto(editor, editor->serverView->soundControl, "typed.wav");
	clickButton(editor, "...");

	BWindow* panel = nullptr;
	ASSERT_TRUE(waitFor([&] {
		BAutolock lock(editor);
		panel = editor->filePanel->IsShowing() ? editor->filePanel->Window() : nullptr;
		return panel != nullptr;
	}));
	HeadlessWindow* panelLayer = layerOf(panel);
	ASSERT_TRUE(panelLayer->Sync());
	BPoint row;
	{
		BAutolock lock(panel);
		auto* list = dynamic_cast<FilePanelList*>(panel->FindView("FilePanelList"));
		ASSERT_NE(list, nullptr);
		int32 index = list->IndexOf("dong.wav");
		ASSERT_GE(index, 0);
		BRect frame = list->RowFrame(index);
		row = list->ConvertToWindow(BPoint(frame.left + 40, (frame.top + frame.bottom) / 2));
	}
	panelLayer->MouseDown(row, B_PRIMARY_MOUSE_BUTTON, 1);
	panelLayer->MouseUp(row);
	panelLayer->MouseDown(row, B_PRIMARY_MOUSE_BUTTON, 2);
	panelLayer->MouseUp(row);

	std::string want = (folder() / "dong.wav").string();
	EXPECT_TRUE(waitFor([&] { return soundOf(editor) == want; })) << soundOf(editor);
	EXPECT_EQ(textOf(editor, editor->serverView->hostControl), "pop.example.org");
	clickButton(editor, "Cancel");
	EXPECT_TRUE(waitUntilClosed(alive));
}

struct RefsCase {
	const char* name;
	std::vector<std::string> files;  // in the home folder
	std::string want;
};

class RefsToTheEditor : public EditorInTheProgram, public testing::WithParamInterface<RefsCase> {};

TEST_P(RefsToTheEditor, SetTheAudioAlert)
{
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	std::vector<std::filesystem::path> paths;
	for (const std::string& file : GetParam().files)
		paths.push_back(folder() / file);
	postRefs(paths);
	syncApplication();
	EXPECT_EQ(soundOf(editor), (folder() / GetParam().want).string());
	clickButton(editor, "Cancel");
	EXPECT_TRUE(waitUntilClosed(alive));
}

INSTANTIATE_TEST_SUITE_P(Table, RefsToTheEditor,
	testing::Values(RefsCase{"OneFile", {"dong.wav"}, "dong.wav"},
		RefsCase{"ALinkGivesItsTarget", {"link.wav"}, "ding.wav"},
		RefsCase{"OnlyTheFirstOfSeveral", {"dong.wav", "ding.wav"}, "dong.wav"}),
	[](const testing::TestParamInfo<RefsCase>& info) { return info.param.name; });

TEST_F(EditorInTheProgram, WithNoEditorOpenAFileChangesNothing)
{
	postRefs({folder() / "ding.wav"});
	syncApplication();
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	EXPECT_EQ(soundOf(editor), "");
	clickButton(editor, "Cancel");
	EXPECT_TRUE(waitUntilClosed(alive));
}

// The moment between the editor's close and the main window's handling of
// its 'EdtD': the main window still takes the editor for open.
TEST_F(EditorInTheProgram, AnEditorThatHasClosedIsNotTouched)
{
	pelkServerWindow* editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	BMessenger alive(editor);
	layerOf(editor)->CloseBox();
	ASSERT_TRUE(waitUntilClosed(alive));
	sync(window);
	{
		BAutolock lock(window);
		EXPECT_FALSE(window->editorOpen);
		window->editorOpen = true;
	}
	postRefs({folder() / "ding.wav"});
	syncApplication();
	{
		BAutolock lock(window);
		window->editorOpen = false;
	}
	// The program goes on: a new editor opens, untouched by the file.
	editor = openEditor(window, 'AdSv', "Add Server");
	ASSERT_NE(editor, nullptr);
	alive = BMessenger(editor);
	EXPECT_EQ(soundOf(editor), "");
	clickButton(editor, "Cancel");
	EXPECT_TRUE(waitUntilClosed(alive));
}

}  // namespace
