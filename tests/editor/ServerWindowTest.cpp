// The server editor in a real window on the headless display: its form, how
// it shows a record, and the one report that each way of ending it sends to
// the looper whose messenger it was given.
#include "AppRunner.h"
#include "PassControl.h"
#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkServerWindow.h"

#include <Alert.h>
#include <Application.h>
#include <Autolock.h>
#include <Button.h>
#include <CheckBox.h>
#include <Looper.h>
#include <Box.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <RadioButton.h>
#include <Slider.h>
#include <TextControl.h>
#include <TextView.h>
#include <headless/HeadlessBackend.h>
#include <headless/HeadlessWindow.h>

#include <Watchdog.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <mutex>

using namespace pelk::test;
namespace fs = std::filesystem;

namespace {

// These are the bytes the Be API gives the keys: 0x1d is B_RIGHT_ARROW, 0x1c is B_LEFT_ARROW and
// 0x04 is B_END. Key() takes them as short strings, in the same way as ordinary text.
const char kTab[] = "\t";
const char kEnter[] = "\n";
const char kRight[] = "\x1d";
const char kLeft[] = "\x1c";
const char kEnd[] = "\x04";

// Stands in for the main window: keeps every report the editor sends.
class ReportLooper : public BLooper {
public:
	// Take() posts this code to itself, so it has to differ from the codes the editor reports
	// with, 'AddD' and 'EdtD'. A report with this code would be taken for the marker and lost.
	static const uint32 kMarker = 'mark';

	ReportLooper() : BLooper("reports") {}

	// Runs in the looper's own thread while the tests read from theirs, so fReports and fMarked
	// are touched only under fLock. The message is stored as a copy because the looper deletes the
	// original once it has been handled.
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (message->what == kMarker)
			fMarked = true;
		else
			fReports.push_back(*message);
		// Reports wake the waiter as well as the marker does; the predicate in Take() sends it
		// back to sleep until fMarked is set.
		fArrived.notify_all();
	}

	// The reports that arrived so far.
	std::vector<BMessage> Take()
	{
		{
			// The mark must be cleared before the new marker is posted. A mark left by an earlier
			// call would end the wait at once, before the reports still in the queue were stored.
			std::lock_guard<std::mutex> lock(fLock);
			fMarked = false;
		}
		// The looper handles its messages in order, so once this marker has arrived, each report
		// queued before it is already in fReports. That is what lets a test conclude from an empty
		// result that nothing was sent.
		PostMessage(kMarker);
		std::unique_lock<std::mutex> lock(fLock);
		// After ten seconds without the marker the test is marked as failed, but the function goes
		// on and returns what has arrived by then.
		EXPECT_TRUE(fArrived.wait_for(lock, std::chrono::seconds(10), [this] { return fMarked; }));
		// Returns a copy and does not empty the list. A test that opens a second editor therefore
		// finds two reports, and its new one is got[1] or got.back().
		return fReports;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<BMessage> fReports;
	bool fMarked = false;
};

// The six settings of a record, read under its lock.
Mailbox
settingsOf(pelkMailServer* server)
{
	// The lock is held until the returned copy is complete, so the six values belong to the same
	// state of the record.
	BAutolock lock(server->locker);
	return {server->hostName.String(), server->userName.String(), server->password.String(),
		server->interval, server->soundPath.String(), server->commandLine.String()};
}

// Counterpart of settingsOf(): what is written here compares equal to what that reads back. Name,
// protocol, security, folders and the other members keep the values they had, and tests that need
// them set them separately.
void
setSettings(pelkMailServer* server, const Mailbox& box)
{
	BAutolock lock(server->locker);
	server->hostName = box.host.c_str();
	server->userName = box.user.c_str();
	server->password = box.password.c_str();
	server->interval = box.interval;
	server->soundPath = box.sound.c_str();
	server->commandLine = box.command.c_str();
}

// Each setting differs from what an untouched form gives, which is empty texts and an interval of
// 1, so a setting lost on the way through the editor shows up in a comparison. The password has
// three characters and must appear as three stars.
const Mailbox kStored{"pop.example.org", "alice", "abc", 15, "/tmp/ding.wav", "beep"};

// Each test gets its own home folder and its own report looper, then calls Open() for an editor,
// works it through layer, and collects the result with ReportsAfterClosing(). The members editor,
// view and layer point into the window and are of use only while it lives; editorMessenger is what
// tells whether it still does.
class ServerWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The environment has to be in place before the first window is made, since the display
		// and the folders are looked up from it.
		setenv("PELK_DISPLAY", "headless", 1);
		HeadlessBackend::Get()->SetAttended(true);  // the tests answer the alerts
		setenv("HOME", home.str().c_str(), 1);
		// No sound theme: a new mailbox's sound starts empty, whatever the
		// machine has installed (ANewMailboxStartsWithTheDesktopsNewMailSound
		// gives it one).
		setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
		setenv("XDG_DATA_DIRS", (home.path() / "system").c_str(), 1);
		// Allocated with new because a BLooper deletes itself in Quit(). Run() starts its thread;
		// without that no report and no marker would be handled, and Take() would run into its
		// time limit.
		reports = new ReportLooper;
		reports->Run();
		messenger = new BMessenger(reports);
	}

	void TearDown() override
	{
		// An editor that has closed has deleted itself and left the pointer dangling, so the
		// messenger is asked first. LockTarget() fails for a window that is gone, and for a
		// messenger never set because Open() was not called. On success it leaves the window
		// locked, as Quit() requires.
		if (editorMessenger.LockTarget())
			editor->Quit();
		// The editor goes first, since it reports to this looper. Quit() needs the lock, ends the
		// thread and deletes the looper, so neither an Unlock() nor a delete follows.
		reports->Lock();
		reports->Quit();
		delete messenger;
	}

	// A null record opens the editor to add a mailbox, any other record to edit it. It may be
	// called again once the previous editor has closed: editor, view, layer and the messenger are
	// then replaced.
	void Open(pelkMailServer* record)
	{
		editor = new pelkServerWindow(BRect(200, 200, 400, 725),
			record != nullptr ? "Edit Server" : "Add Server", messenger, record);
		// Taken before Show(), while the window is certain to exist. From then on this messenger
		// can be asked about the window even after the window has deleted itself.
		editorMessenger = BMessenger(editor);
		view = editor->serverView;
		editor->Show();
		// The cast gives null when the window is not on the headless display, and without that
		// layer the test could send neither keys nor clicks.
		layer = dynamic_cast<HeadlessWindow*>(editor->Layer());
		ASSERT_NE(layer, nullptr);
		layer->Activate();
		ASSERT_TRUE(layer->Sync());
	}

	// Every view of the form that is a T, in attachment order.
	template <class T> std::vector<T*> All(BView* parent = nullptr)
	{
		// The window's lock keeps the view tree still during the walk. The parent itself is not
		// part of the result, and the pointers are valid only until the window closes.
		std::vector<T*> found;
		BAutolock lock(editor);
		collect(parent != nullptr ? parent : view, &found);
		return found;
	}
	// Walks depth first and puts a parent before its children, the order the table in
	// TheFormsFramesLabelsAndCodes relies on. ChildAt() returns null past the last child, which
	// ends the loop.
	template <class T> static void collect(BView* parent, std::vector<T*>* found)
	{
		for (int32 i = 0; BView* child = parent->ChildAt(i); i++) {
			if (T* match = dynamic_cast<T*>(child))
				found->push_back(match);
			collect(child, found);
		}
	}

	// The label must match exactly, as "..." does for the sound button. A label that is not found
	// fails the test and gives null, so the message names the missing button.
	BButton* ButtonLabelled(const char* label)
	{
		for (BButton* button : All<BButton>()) {
			if (strcmp(button->Label(), label) == 0)
				return button;
		}
		ADD_FAILURE() << "no button \"" << label << "\"";
		return nullptr;
	}

	// Gives the centre in window coordinates, which is what the layer's mouse calls take. Bounds()
	// is in the view's own coordinates, hence the conversion.
	BPoint Middle(BView* target)
	{
		BAutolock lock(editor);
		BRect bounds = target->Bounds();
		return target->ConvertToWindow(BPoint(bounds.Width() / 2, bounds.Height() / 2));
	}

	// Middle() has given the window's lock back before the click is sent, so the editor's thread
	// is free to handle it.
	void Click(BView* target) { layer->Click(Middle(target)); }

	void Focus(BView* target)
	{
		BAutolock lock(editor);
		target->MakeFocus(true);
	}

	BView* CurrentFocus()
	{
		BAutolock lock(editor);
		return editor->CurrentFocus();
	}

	// Types at the end of a field.
	void TypeInto(BTextControl* control, const char* text)
	{
		// In a BTextControl it is the inner text view that takes the focus and the keys, not the
		// control.
		Focus(control->TextView());
		// Moving the caret to the end makes the typed text an addition: "2" typed into a field
		// that holds "alice" gives "alice2". Tests that want to replace a text call SetText()
		// under the window's lock instead.
		layer->Key(kEnd);
		layer->Type(text);
		ASSERT_TRUE(layer->Sync());
	}

	// Waits until the editor has gone; then its reports are all in.
	std::vector<BMessage> ReportsAfterClosing()
	{
		// The messenger turns invalid when the window is gone. Only then is Take() called, so a
		// report sent late in the closing is not missed.
		EXPECT_TRUE(waitFor([this] { return !editorMessenger.IsValid(); }))
			<< "the editor did not close";
		return reports->Take();
	}

	// Picks entry INDEX of a menu field's menu by clicking, as the user
	// would; the editor's thread holds its lock while the menu is open.
	void Choose(BMenuField* field, int32 index)
	{
		// The frame must be read before the menu is opened, since locking the editor afterwards
		// would wait for a thread that is itself waiting for the choice.
		BRect item;
		{
			BAutolock lock(editor);
			item = field->Menu()->ItemAt(index)->Frame();
		}
		Click(field);
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		ASSERT_TRUE(popup->Sync());
		// The item's frame is in the menu's own coordinates, which are also those of the popup.
		// Rounding down puts the click on a whole pixel inside the entry.
		popup->Click(BPoint(std::floor((item.left + item.right) / 2),
			std::floor((item.top + item.bottom) / 2)));
		// With a time limit of 0 this asks whether a popup is open without waiting for one. The
		// choice reaches the form only after the menu has closed, so the test goes on from there.
		ASSERT_TRUE(waitFor([] { return HeadlessBackend::Get()->WaitForPopup(0) == nullptr; }));
		ASSERT_TRUE(layer->Sync());
	}

	// Null means that the report names no record, as after Cancel. A record that does come back
	// brings one use with it; this function neither adds nor drops a use, so the caller has to
	// call Release().
	static pelkMailServer* ServerIn(const BMessage& report)
	{
		void* server = nullptr;
		if (report.FindPointer("server", &server) != B_OK)
			return nullptr;
		return static_cast<pelkMailServer*>(server);
	}

	// Members are built in this order and destroyed in reverse, so the watchdog is there before
	// the others and outlives them.
	Watchdog watchdog{std::chrono::seconds(60)};
	TempDir home{"pelk-editor-home"};
	ReportLooper* reports = nullptr;
	BMessenger* messenger = nullptr;
	pelkServerWindow* editor = nullptr;
	// Kept by value and without a target until Open() sets it, so TearDown() can ask it even when
	// a test never opened an editor.
	BMessenger editorMessenger;
	pelkServerView* view = nullptr;
	HeadlessWindow* layer = nullptr;
};

// How an editor ends, and the one report that comes of it.
enum class Ending { Ok, Cancel, CloseBox, Escape, CtrlW };
// In wantCode, 'AddD' stands only for Ok on a new mailbox; the other endings send 'EdtD'. As
// Cancel and a successful edit share that code, wantServer is what tells them apart: a record in
// the report means that something was stored.
struct EndingCase {
	const char* name;
	bool editMode;
	Ending ending;
	uint32 wantCode;
	bool wantServer;
};

class EditorEndings : public ServerWindowTest, public testing::WithParamInterface<EndingCase> {};

// Follows the uses of the record. When editing, the test holds one and the editor another; Ok
// passes the editor's on with the report, so two calls of Release() follow, while Cancel leaves
// just the test's own. When adding, the record first appears in the report, and its single use is
// released at the end.
TEST_P(EditorEndings, SendExactlyOneReport)
{
	const EndingCase& c = GetParam();
	pelkMailServer* record = nullptr;
	if (c.editMode) {
		record = new pelkMailServer();
		setSettings(record, kStored);
	}
	Open(record);
	switch (c.ending) {
		case Ending::Ok: Click(ButtonLabelled("Ok")); break;
		case Ending::Cancel: Click(ButtonLabelled("Cancel")); break;
		case Ending::CloseBox: layer->CloseBox(); break;
		case Ending::Escape: layer->Key("\x1b"); break;
		// This case gives the command modifier in the display's own form, whereas the password
		// table uses the Be constant B_COMMAND_KEY.
		case Ending::CtrlW: layer->Key("w", kDisplayCommandKey); break;
	}
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, c.wantCode);
	pelkMailServer* reported = ServerIn(got[0]);
	// Compares presence, not pointers: a record must be there exactly when the case wants one.
	EXPECT_EQ(reported != nullptr, c.wantServer);
	if (c.editMode && reported != nullptr) {
		EXPECT_EQ(reported, record);
		reported->Release();  // the editor's use came with the report
	} else if (!c.editMode && reported != nullptr) {
		// Ok on an untouched form still yields a record: the texts are empty and the interval is
		// 1, the slider's lowest value.
		EXPECT_EQ(settingsOf(reported), (Mailbox{"", "", "", 1, "", ""}));
	}
	if (c.editMode) {
		// Holds after each ending, Ok included: a form that was filled from the record and not
		// touched must write the same six settings back.
		EXPECT_EQ(settingsOf(record), kStored);
		record->Release();
	} else if (reported != nullptr) {
		reported->Release();
	}
}

// The quoted codes are four characters packed into one integer, as BMessage::what holds them. The
// names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, EditorEndings,
	testing::Values(EndingCase{"AddOk", false, Ending::Ok, 'AddD', true},
		EndingCase{"AddCancel", false, Ending::Cancel, 'EdtD', false},
		EndingCase{"AddCloseBox", false, Ending::CloseBox, 'EdtD', false},
		EndingCase{"EditOk", true, Ending::Ok, 'EdtD', true},
		EndingCase{"EditCancel", true, Ending::Cancel, 'EdtD', false},
		EndingCase{"EditCloseBox", true, Ending::CloseBox, 'EdtD', false},
		EndingCase{"AddEscape", false, Ending::Escape, 'EdtD', false},
		EndingCase{"EditEscape", true, Ending::Escape, 'EdtD', false},
		EndingCase{"EditCtrlW", true, Ending::CtrlW, 'EdtD', false}),
	[](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

TEST_F(ServerWindowTest, AddModeOkStoresWhatWasTyped)
{
	Open(nullptr);
	TypeInto(view->hostControl, "mail.example.org");
	TypeInto(view->userControl, "bob");
	// The bytes 0xc3 0xa9 are one character in UTF-8. The field shows a star for it, while the
	// stored password must keep both bytes.
	TypeInto(view->passControl, "s3cr\xc3\xa9t");
	TypeInto(view->soundControl, "/tmp/new.wav");
	TypeInto(view->commandControl, "echo hi");
	// The slider starts at 1 and each press of the right arrow adds one, so four presses give the
	// 5 expected below.
	Focus(view->freqSlider);
	for (int i = 0; i < 4; i++)
		layer->Key(kRight);
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	// A multi-character literal is an int while what is unsigned; the cast makes both sides the
	// same type for the comparison.
	ASSERT_EQ(got[0].what, (uint32)'AddD');
	pelkMailServer* added = ServerIn(got[0]);
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(settingsOf(added),
		(Mailbox{"mail.example.org", "bob", "s3cr\xc3\xa9t", 5, "/tmp/new.wav", "echo hi"}));
	added->Release();
}

// "Ok" with a server text that no check could use: an alert with one
// button says why, and the editor stays open without a report. The forms
// that can be used go through as typed.
TEST_F(ServerWindowTest, OkRefusesAServerTextThatCannotBeUsed)
{
	BApplication app("application/x-vnd.QRV-Pelk-editor-test");  // lists the alert
	const char* kPort = "The server's port must be a number from 1 to 65535.";
	const char* kBracket = "The server's address has an unclosed bracket.";
	// 0 and 65536 lie just outside the range. A colon with nothing after it, a service name, a
	// blank before the digits and digits that follow the bracket without a colon all count as a
	// bad port. An unclosed bracket has its own message, even when something like a port follows,
	// as in "[pop.example.org:995".
	const std::vector<std::pair<const char*, const char*>> refused = {
		{"pop.example.org:0", kPort},
		{"pop.example.org:65536", kPort},
		{"pop.example.org:", kPort},
		{"pop.example.org:pop3", kPort},
		{"pop.example.org: 995", kPort},
		{"[2001:db8::1]:", kPort},
		{"[2001:db8::1]995", kPort},
		{"[2001:db8::1", kBracket},
		{"[pop.example.org:995", kBracket},
	};
	// One editor serves the whole list of refused texts, which also shows that it can still be
	// used after each alert.
	Open(nullptr);
	for (const auto& [text, reason] : refused) {
		SCOPED_TRACE(text);
		{
			BAutolock lock(editor);
			// Replaces the text of the previous round. TypeInto() would append to it, and the
			// second text would then be tested as a tail of the first.
			view->hostControl->SetText(text);
		}
		Click(ButtonLabelled("Ok"));
		BAlert* alert = AppRunner::waitForAlert();
		ASSERT_NE(alert, nullptr);
		AlertContent content = AppRunner::contentOf(alert);
		EXPECT_EQ(content.text, reason);
		EXPECT_EQ(content.buttons, std::vector<std::string>{"Ok"});
		// The alert has to be answered before the next round, since the editor is not ready for
		// another Ok while it is up.
		AppRunner::press(alert);
		EXPECT_TRUE(editorMessenger.IsValid()) << "the editor stays open";
		// Take() waits for its marker, so an empty list here means that the refused Ok sent
		// nothing, not merely that nothing has arrived yet.
		EXPECT_TRUE(reports->Take().empty());
	}
	// Closing the refused editor sends a report of its own. It stays in the list, which is why the
	// loop below looks at got.back() and does not expect a count of one.
	layer->CloseBox();
	ReportsAfterClosing();

	// 65535 is the highest port that passes. An IPv6 address goes through without brackets too:
	// "2001:db8::1" is not read as a host with the port 1.
	for (const char* text :
		{"pop.example.org:995", "[2001:db8::1]:995", "2001:db8::1", "[::1]", "127.0.0.1:65535"}) {
		SCOPED_TRACE(text);
		Open(nullptr);
		TypeInto(view->hostControl, text);
		Click(ButtonLabelled("Ok"));
		std::vector<BMessage> got = ReportsAfterClosing();
		ASSERT_FALSE(got.empty());
		EXPECT_EQ(got.back().what, (uint32)'AddD');
		pelkMailServer* added = ServerIn(got.back());
		ASSERT_NE(added, nullptr);
		EXPECT_EQ(settingsOf(added).host, text);
		added->Release();
	}
}

TEST_F(ServerWindowTest, EditModeShowsTheRecordAndMasksThePassword)
{
	pelkMailServer* record = new pelkMailServer();
	setSettings(record, kStored);
	Open(record);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(editor->Title(), "Edit Server");
		EXPECT_STREQ(view->hostControl->Text(), "pop.example.org");
		EXPECT_STREQ(view->userControl->Text(), "alice");
		// The control's Text() is what is shown, one star for each character; actualText() is the
		// password behind it. Code that stores the password has to use the latter, or it would
		// store the stars.
		EXPECT_STREQ(view->passControl->Text(), "***");
		EXPECT_STREQ(view->passControl->actualText(), "abc");
		EXPECT_EQ(view->freqSlider->Value(), 15);
		EXPECT_STREQ(view->soundControl->Text(), "/tmp/ding.wav");
		EXPECT_STREQ(view->commandControl->Text(), "beep");
	}
	layer->CloseBox();
	ReportsAfterClosing();
	// Closing by the box reports no record, so only the use that came with new is left to release.
	record->Release();
}

// Edits of the stored password "secret", and the password that Ok writes
// into the record: the real text changes where the stars do.
struct PasswordEdit {
	// The selection is given in the text view's offsets, which count stars. The keys are sent in
	// order, each with its modifiers, after the clipboard has been filled.
	const char* name;
	int32 selStart, selEnd;  // -1: the caret at the end, as the editor opens
	const char* clipboard;
	std::vector<std::pair<const char*, uint32>> keys;  // bytes, modifiers
	const char* want;
};

class EditorPasswordEdits : public ServerWindowTest,
							public testing::WithParamInterface<PasswordEdit> {};

TEST_P(EditorPasswordEdits, OkStoresThePasswordAsEdited)
{
	const PasswordEdit& c = GetParam();
	pelkMailServer* record = new pelkMailServer();
	setSettings(record, {"pop.example.org", "alice", "secret", 5, "", ""});
	Open(record);
	Focus(view->passControl->TextView());
	// Puts the caret in a known place for the cases with -1. The others set their own selection
	// next, where equal start and end mean a plain caret.
	layer->Key(kEnd);
	ASSERT_TRUE(layer->Sync());
	if (c.selStart >= 0) {
		BAutolock lock(editor);
		view->passControl->TextView()->Select(c.selStart, c.selEnd);
	}
	HeadlessBackend::Get()->SetClipboard(c.clipboard);
	for (const auto& [bytes, modifiers] : c.keys)
		layer->Key(bytes, modifiers);
	ASSERT_TRUE(layer->Sync());
	{
		// The rule the field must keep after each edit is one star for each character, not for
		// each byte. With the three-byte character typed into "secret" the real text has 9 bytes
		// but 7 characters, and the field shows 7 stars; strlen() can count those because a star
		// is one byte.
		BAutolock lock(editor);
		EXPECT_EQ(BString(view->passControl->actualText()).CountChars(),
			(int32)strlen(view->passControl->Text()));
	}
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	// An edit reports the same object it was opened on, changed in place, and not a copy.
	ASSERT_EQ(ServerIn(got[0]), record);
	EXPECT_EQ(settingsOf(record).password, c.want);
	record->Release();  // the editor's use, handed over with the report
	record->Release();
}

// The Be API's B_BACKSPACE. The table also sends 0x7f, its B_DELETE, which this field is expected
// to ignore.
const char kBackspace[] = "\x08";

// Offsets lie between characters: 2 to 5 in "secret" covers "cre", so typing Q gives "seQt", and
// cutting 1 to 5 leaves "st". Backspace at offset 0 has nothing before it and changes nothing.
// Pasting XY over 0 to 3 gives "XYret".
INSTANTIATE_TEST_SUITE_P(Table, EditorPasswordEdits,
	testing::Values(
		PasswordEdit{"SelectAllThenType", -1, -1, "", {{"a", B_COMMAND_KEY}, {"x", 0}}, "x"},
		PasswordEdit{"TypeInTheMiddle", 3, 3, "", {{"Z", 0}}, "secZret"},
		PasswordEdit{"TypeOverASelection", 2, 5, "", {{"Q", 0}}, "seQt"},
		PasswordEdit{"BackspaceInTheMiddle", 3, 3, "", {{kBackspace, 0}}, "seret"},
		PasswordEdit{"BackspaceAtTheStart", 0, 0, "", {{kBackspace, 0}}, "secret"},
		PasswordEdit{"BackspaceOverASelection", 1, 4, "", {{kBackspace, 0}}, "set"},
		PasswordEdit{"PasteOverTheStart", 0, 3, "XY", {{"v", B_COMMAND_KEY}}, "XYret"},
		PasswordEdit{"PasteOverTheEnd", 3, 6, "XY", {{"v", B_COMMAND_KEY}}, "secXY"},
		PasswordEdit{"CutInTheMiddle", 1, 5, "", {{"x", B_COMMAND_KEY}}, "st"},
		PasswordEdit{"ACharacterOfSeveralBytes", 3, 3, "", {{"\xe2\x82\xac", 0}},
			"sec\xe2\x82\xacret"},
		PasswordEdit{"DeleteDoesNothing", 2, 2, "", {{"\x7f", 0}}, "secret"}),
	[](const testing::TestParamInfo<PasswordEdit>& info) { return info.param.name; });

TEST_F(ServerWindowTest, EditModeOnARecordNeverSetShowsEmptyFields)
{
	pelkMailServer* record = new pelkMailServer();
	Open(record);
	{
		BAutolock lock(editor);
		// Goes through all text controls of the form, also those added to it later, and the label
		// in the message says which one was not empty.
		for (BTextControl* control : All<BTextControl>())
			EXPECT_STREQ(control->Text(), "") << control->Label();
	}
	layer->CloseBox();
	ReportsAfterClosing();
	record->Release();
}

// Types into three fields, so that a form writing to the record while the user types, and not only
// on Ok, would be noticed.
TEST_F(ServerWindowTest, CancelAfterTypingLeavesTheRecordAlone)
{
	pelkMailServer* record = new pelkMailServer();
	setSettings(record, kStored);
	Open(record);
	TypeInto(view->hostControl, "changed");
	TypeInto(view->passControl, "zz");
	TypeInto(view->commandControl, "rm");
	Click(ButtonLabelled("Cancel"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(ServerIn(got[0]), nullptr);
	EXPECT_EQ(settingsOf(record), kStored);
	record->Release();
}

TEST_F(ServerWindowTest, OkWritesIntoARecordWhoseRowWasRemovedMeanwhile)
{
	pelkMailServer* record = new pelkMailServer();
	setSettings(record, kStored);
	Open(record);
	// The record starts with one use and the editor adds its own, so this leaves one and the
	// record stays alive. That last use arrives with the report, and the single Release() at the
	// end is therefore the right number.
	record->Release();  // the list lets go of it; the editor still holds it
	TypeInto(view->userControl, "2");
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, (uint32)'EdtD');
	ASSERT_EQ(ServerIn(got[0]), record);
	EXPECT_EQ(settingsOf(record).user, "alice2");
	record->Release();
}

// The first Enter goes to the password field and must neither close the editor nor report. The
// second, in the server field, ends it as Ok does, and the password typed before is still stored.
// The server's name is empty here, which Ok accepts.
TEST_F(ServerWindowTest, EnterPressesOkExceptInThePasswordField)
{
	Open(nullptr);
	TypeInto(view->passControl, "pw");
	layer->Key(kEnter);
	ASSERT_TRUE(layer->Sync());
	EXPECT_TRUE(reports->Take().empty());
	Focus(view->hostControl->TextView());
	layer->Key(kEnter);
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	ASSERT_EQ(got[0].what, (uint32)'AddD');
	EXPECT_EQ(settingsOf(ServerIn(got[0])).password, "pw");
	ServerIn(got[0])->Release();
}

// The list ends with the name field again, so it also proves that Tab wraps round. "Folders", the
// token command and the "Sign In" button are missing from it because they are disabled for a new
// POP3 mailbox that signs in with a password.
TEST_F(ServerWindowTest, TabFollowsTheOrderOfTheFormFromName)
{
	Open(nullptr);
	EXPECT_EQ(CurrentFocus(), view->nameControl->TextView());
	std::vector<BView*> want = {view->hostControl->TextView(), view->userControl->TextView(),
		view->passControl->TextView(), view->pop3Button, view->imapButton, view->securityField,
		view->previewBox, view->keepNewBox, view->signInField, view->freqSlider,
		view->soundControl->TextView(), ButtonLabelled("..."), view->commandControl->TextView(),
		ButtonLabelled("Ok"), ButtonLabelled("Cancel"), view->nameControl->TextView()};
	for (BView* next : want) {
		// The Sync() after each key lets the editor's thread handle it before the focus is read;
		// otherwise the comparison could still see the previous view.
		layer->Key(kTab);
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(CurrentFocus(), next);
	}
}

TEST_F(ServerWindowTest, TheSliderRunsFromOneMinuteToOneHour)
{
	Open(nullptr);
	BSlider* slider = view->freqSlider;
	{
		BAutolock lock(editor);
		int32 minimum, maximum;
		slider->GetLimits(&minimum, &maximum);
		EXPECT_EQ(minimum, 1);
		EXPECT_EQ(maximum, 61);
		EXPECT_STREQ(slider->MinLimitLabel(), "1 Min");
		EXPECT_STREQ(slider->MaxLimitLabel(), "1 Hour");
		// Seven marks over the range from 1 to 61 stand ten minutes apart.
		EXPECT_EQ(slider->HashMarkCount(), 7);
		EXPECT_EQ(slider->Value(), 1);
	}
	Focus(slider);
	// From 1 to 61 takes 60 steps, so 70 presses go past the end and show that the value stops at
	// the limit instead of running on or wrapping.
	for (int i = 0; i < 70; i++)
		layer->Key(kRight);
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(editor);
		EXPECT_EQ(slider->Value(), 61);
	}
	for (int i = 0; i < 70; i++)
		layer->Key(kLeft);
	ASSERT_TRUE(layer->Sync());
	BAutolock lock(editor);
	EXPECT_EQ(slider->Value(), 1);
}

// The optional name: typed, stored, shown again, and the name the list's
// "Server" column shows (the host name while it is empty).
TEST_F(ServerWindowTest, TheNameIsStoredAndNamesTheRow)
{
	Open(nullptr);
	TypeInto(view->nameControl, "Work");
	TypeInto(view->hostControl, "pop.example.org");
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* added = ServerIn(got[0]);
	ASSERT_NE(added, nullptr);
	EXPECT_STREQ(added->name.String(), "Work");
	// The column texts are refreshed by this call, so it comes before each reading of column 0
	// after the name has changed.
	added->updateColumns();
	EXPECT_STREQ(added->GetColumnContentText(0), "Work");

	// The record came with the first report and its use now belongs to the test. The second editor
	// takes a further one, which is handed back by the second report.
	Open(added);
	EXPECT_STREQ(view->nameControl->Text(), "Work");
	{
		BAutolock lock(editor);
		view->nameControl->SetText("");
	}
	Click(ButtonLabelled("Ok"));
	got = ReportsAfterClosing();
	// The looper keeps the first editor's report, so the second one is at index 1.
	ASSERT_EQ(got.size(), 2u);
	ASSERT_EQ(ServerIn(got[1]), added);
	added->Release();  // the editor's use came with the report
	EXPECT_STREQ(added->name.String(), "");
	added->updateColumns();
	EXPECT_STREQ(added->GetColumnContentText(0), "pop.example.org");
	added->Release();
}

// A new mailbox starts with the desktop's new-mail sound ("message", the
// freedesktop theme's, for "message-new-email"), which the user may clear;
// an edited one keeps its own, also an empty one.
TEST_F(ServerWindowTest, ANewMailboxStartsWithTheDesktopsNewMailSound)
{
	// This is the path under the XDG_DATA_HOME that SetUp() set. The file must be there before the
	// editor opens, since the field is filled at that moment.
	fs::path message = home.path() / "data" / "sounds" / "freedesktop" / "stereo" / "message.oga";
	fs::create_directories(message.parent_path());
	// The unnamed stream is closed at the end of the statement, so the file is complete before the
	// editor looks for it.
	std::ofstream(message) << "sound";

	Open(nullptr);
	EXPECT_EQ(std::string(view->soundControl->Text()), message.string());
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* added = ServerIn(got[0]);
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(settingsOf(added).sound, message.string());
	added->Release();

	Open(nullptr);
	{
		BAutolock lock(editor);
		view->soundControl->SetText("");
	}
	Click(ButtonLabelled("Ok"));
	got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 2u);
	added = ServerIn(got[1]);
	ASSERT_NE(added, nullptr);
	// Ok must take the empty field as the user's choice and not put the default sound in its
	// place.
	EXPECT_EQ(settingsOf(added).sound, "") << "the cleared sound came back";
	added->Release();

	// The sound file still exists in these rounds, so the empty case shows that the default is
	// given to new mailboxes only and not to each record without a sound.
	for (const char* own : {"/tmp/ding.wav", ""}) {
		pelkMailServer* record = new pelkMailServer();
		Mailbox stored = kStored;
		stored.sound = own;
		setSettings(record, stored);
		Open(record);
		EXPECT_STREQ(view->soundControl->Text(), own);
		Click(ButtonLabelled("Cancel"));
		ReportsAfterClosing();
		record->Release();
	}
}

// Beside "Frequency" the slider says the interval it stands on: as a
// stored record opens, while the thumb is dragged (before the button is
// released) and where the drag ended.
TEST_F(ServerWindowTest, TheSliderSaysTheIntervalWhileItMovesAndAtRest)
{
	pelkMailServer* record = new pelkMailServer();
	setSettings(record, kStored);
	Open(record);
	BSlider* slider = view->freqSlider;
	BRect bar, labelLine;
	{
		BAutolock lock(editor);
		EXPECT_STREQ(slider->UpdateText(), "Check every 15 minutes");
		// Adding the position of the slider's own origin turns its frames into window coordinates,
		// as PixelAt() and the mouse calls need them.
		BPoint origin = slider->ConvertToWindow(BPoint(0, 0));
		bar = slider->BarFrame().OffsetByCopy(origin);
		BRect bounds = slider->Bounds().OffsetByCopy(origin);
		// A strip of the rightmost 40 pixels, from the slider's top to 4 pixels above the bar, so
		// that neither the bar nor the label at the left is counted.
		labelLine = BRect(bounds.right - 40, bounds.top, bounds.right, bar.top - 4);
	}
	// The text stands at the right end of the label's line.
	int dark = 0;
	// Counts the pixels whose red value is below 100. The exact shapes depend on the font, so the
	// test asks only for more than ten dark pixels.
	for (int y = (int)labelLine.top; y <= (int)labelLine.bottom; y++) {
		for (int x = (int)labelLine.left; x <= (int)labelLine.right; x++)
			dark += layer->PixelAt(x, y).red < 100 ? 1 : 0;
	}
	EXPECT_GT(dark, 10) << "no text at the right of the slider's label";

	float middle = (bar.top + bar.bottom) / 2;
	layer->MouseDown(BPoint(bar.left + 2, middle));
	// No MouseUp() has been sent yet, so the checks that follow see the slider in the middle of
	// the drag. Half of the way from 1 to 61 is about 31; only "more than 15" is asked, as the
	// exact value depends on the geometry of the thumb.
	layer->MouseMove(BPoint(bar.left + bar.Width() / 2, middle), kDisplayPrimaryButton);
	ASSERT_TRUE(layer->Sync());
	int32 dragged;
	{
		BAutolock lock(editor);
		dragged = slider->Value();
		EXPECT_GT(dragged, 15);
		EXPECT_EQ(std::string(slider->UpdateText()),
			"Check every " + std::to_string(dragged) + " minutes");
	}
	// Released 10 pixels beyond the bar's right end, where the value must stop at 61.
	layer->MouseUp(BPoint(bar.right + 10, middle));
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(editor);
		EXPECT_EQ(slider->Value(), 61);
		EXPECT_STREQ(slider->UpdateText(), "Check every 61 minutes");
		// At 1 the wording changes to "Check every minute", without a number. The value set here
		// is never stored, as the test ends with Cancel.
		slider->SetValue(1);
		EXPECT_STREQ(slider->UpdateText(), "Check every minute");
	}
	Click(ButtonLabelled("Cancel"));
	ReportsAfterClosing();
	record->Release();
}

// Both buttons work; one is chosen; Ok stores the choice and an edit shows
// it again. A new mailbox starts on POP3.
TEST_F(ServerWindowTest, TheProtocolButtonsChooseTheProtocol)
{
	Open(nullptr);
	// The list follows the order of attachment, so index 0 is POP3 and index 1 is IMAP; the labels
	// are checked before the indices are relied on.
	std::vector<BRadioButton*> radios = All<BRadioButton>();
	ASSERT_EQ(radios.size(), 2u);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(radios[0]->Label(), "POP3");
		EXPECT_STREQ(radios[1]->Label(), "IMAP");
		for (BRadioButton* radio : radios)
			EXPECT_TRUE(radio->IsEnabled());
		EXPECT_EQ(radios[0]->Value(), 1);
		EXPECT_EQ(radios[1]->Value(), 0);
	}
	Click(radios[1]);
	ASSERT_TRUE(layer->Sync());
	{
		BAutolock lock(editor);
		EXPECT_EQ(radios[0]->Value(), 0);
		EXPECT_EQ(radios[1]->Value(), 1);
	}
	TypeInto(view->hostControl, "imap.example.org");
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* added = ServerIn(got[0]);
	ASSERT_NE(added, nullptr);
	// The protocol is kept as a four-character code, the same one the radio button carries as its
	// message code.
	EXPECT_EQ(added->protocol, (int32)'IMAP');

	Open(added);
	{
		BAutolock lock(editor);
		EXPECT_EQ(view->pop3Button->Value(), 0);
		EXPECT_EQ(view->imapButton->Value(), 1);
	}
	Click(view->pop3Button);
	Click(ButtonLabelled("Ok"));
	got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(ServerIn(got[1]), added);
	EXPECT_EQ(added->protocol, (int32)'POP3');
	// Two uses have piled up: one came with the report of the new record, the other with the
	// report of the edit.
	added->Release();
	added->Release();
}

// Changing the protocol starts the record afresh; any other edit keeps
// its counts and identifiers.
TEST_F(ServerWindowTest, ChangingTheProtocolStartsTheRecordAfresh)
{
	// The first round makes an edit of another kind, moving the interval from 15 to 16, as a
	// control: it shows that the counts are lost through the change of protocol and not through Ok
	// itself.
	for (bool change : {false, true}) {
		SCOPED_TRACE(change ? "protocol changed" : "interval changed");
		pelkMailServer* record = new pelkMailServer();
		setSettings(record, kStored);
		{
			BAutolock lock(record->locker);
			// As a record read from the settings: its identifiers are its key's.
			identifierList none, noneUnseen;
			record->startAfresh(&none, &noneUnseen);
			record->newCount = 2;
			record->totalCount = 3;
			record->idList.append(BString("a"));
		}
		Open(record);
		if (change) {
			Click(view->imapButton);
		} else {
			Focus(view->freqSlider);
			layer->Key(kRight);
		}
		Click(ButtonLabelled("Ok"));
		std::vector<BMessage> got = ReportsAfterClosing();
		// The list still holds the report of the first round, so the last entry is the one to
		// check.
		ASSERT_EQ(got.back().what, (uint32)'EdtD');
		{
			BAutolock lock(record->locker);
			EXPECT_EQ(record->protocol, change ? (int32)'IMAP' : (int32)'POP3');
			// With a new protocol the counts fall from 2 and 3 to 0 and the identifier "a" is
			// dropped; otherwise all three stay as they were set.
			EXPECT_EQ(record->newCount, change ? 0 : 2);
			EXPECT_EQ(record->totalCount, change ? 0 : 3);
			EXPECT_EQ(record->idList.count(), change ? 0 : 1);
		}
		record->Release();
		record->Release();
	}
}

TEST_F(ServerWindowTest, TheWindowIsTheFixedSizeOfTheForm)
{
	Open(nullptr);
	BAutolock lock(editor);
	EXPECT_STREQ(editor->Title(), "Add Server");
	EXPECT_EQ(editor->Frame(), BRect(200, 200, 400, 725));
	// The flag keeps the user from resizing the window, and the equal frames show that the window
	// has not sized itself to its contents either.
	EXPECT_NE(editor->Flags() & B_NOT_RESIZABLE, 0u);
	EXPECT_EQ(view->Frame(), editor->Bounds());
}

// Every child of the form in attachment order: its kind, label, frame in
// its parent, and the divider or code where it has one.
TEST_F(ServerWindowTest, TheFormsFramesLabelsAndCodes)
{
	Open(nullptr);
	// Holds what is compared for each view. A divider of 0 means that the kind has none, and a
	// code of 0 that the view carries no message.
	struct Child {
		std::string kind, label;
		BRect frame;
		float divider;
		uint32 code;
		bool operator==(const Child&) const = default;
	};
	std::vector<Child> got;
	for (BView* child : All<BView>()) {
		BAutolock lock(editor);
		Child seen{"view", "", child->Frame(), 0, 0};
		// BInvoker does not derive from BView, so this is a cast across to another base class; it
		// gives null for views that cannot send a message.
		BInvoker* invoker = dynamic_cast<BInvoker*>(child);
		seen.code = invoker != nullptr && invoker->Message() != nullptr ? invoker->Command() : 0;
		// The order of these tests matters. A BTextControl is also a BControl, so it must be
		// recognised before the general branch, where it would end up as a "slider", the name
		// given to any control that is no button, radio button or check box.
		if (BBox* box = dynamic_cast<BBox*>(child)) {
			seen.kind = "box";
			seen.label = box->Label();
		} else if (BTextControl* text = dynamic_cast<BTextControl*>(child)) {
			seen.kind = "text";
			seen.label = text->Label();
			seen.divider = text->Divider();
		} else if (BMenuField* field = dynamic_cast<BMenuField*>(child)) {
			seen.kind = "menu field";
			seen.label = field->Label();
			seen.divider = field->Divider();
		} else if (BControl* control = dynamic_cast<BControl*>(child)) {
			seen.kind = dynamic_cast<BButton*>(child) != nullptr ? "button"
				: dynamic_cast<BRadioButton*>(child) != nullptr  ? "radio"
				: dynamic_cast<BCheckBox*>(child) != nullptr     ? "check box"
																 : "slider";
			seen.label = control->Label();
		} else if (child->Parent() != nullptr && dynamic_cast<BTextControl*>(child->Parent())) {
			// Leaves out only text views inside a text control. Any other plain view stays in the
			// list as "view", as the one that holds the two radio buttons does.
			continue;  // a text control's own text view
		}
		got.push_back(seen);
	}
	// Frames are relative to the parent: the radio buttons begin at a top of 0 because they lie in
	// the plain view that stands at 125 in the box. Adding, moving or reordering a control in the
	// form needs the same change here.
	const std::vector<Child> want = {
		{"box", "Server Information", BRect(5, 5, 195, 330), 0, 0},
		{"text", "Name", BRect(5, 25, 185, 45), 50, 'MbNm'},
		{"text", "Server", BRect(5, 50, 185, 60), 50, 'HtNm'},
		{"text", "Username", BRect(5, 75, 185, 95), 50, 'UsrN'},
		{"text", "Password", BRect(5, 100, 185, 120), 50, 'Pswd'},
		{"view", "", BRect(5, 125, 185, 145), 0, 0},
		{"radio", "POP3", BRect(15, 0, 100, 20), 0, 'POP3'},
		{"radio", "IMAP", BRect(105, 0, 180, 20), 0, 'IMAP'},
		{"menu field", "Security", BRect(5, 150, 185, 170), 50, 0},
		{"text", "Folders", BRect(5, 175, 185, 195), 50, 'Fldr'},
		{"check box", "Show senders and subjects", BRect(5, 200, 185, 220), 0, 'Prvw'},
		{"check box", "Keep mail new until seen", BRect(5, 225, 185, 245), 0, 'KpNw'},
		{"menu field", "Sign-in", BRect(5, 250, 185, 270), 50, 0},
		{"text", "Token", BRect(5, 275, 185, 295), 50, 'TkCm'},
		{"button", "Sign In\xE2\x80\xA6", BRect(105, 300, 185, 320), 0, 'SgBt'},
		{"box", "Options", BRect(5, 340, 195, 485), 0, 0},
		{"slider", "Frequency", BRect(5, 15, 185, 45), 0, 'Tmer'},
		{"text", "Audio Alert", BRect(5, 75, 160, 95), 55, 'Sond'},
		{"button", "...", BRect(165, 75, 185, 95), 0, 'SdEt'},
		{"text", "Command", BRect(5, 105, 185, 125), 55, 'Cmnd'},
		{"button", "Ok", BRect(70, 495, 120, 515), 0, 'OkBt'},
		{"button", "Cancel", BRect(133, 495, 195, 515), 0, 'Cncl'},
	};
	ASSERT_EQ(got.size(), want.size());
	for (size_t i = 0; i < want.size(); i++) {
		SCOPED_TRACE(want[i].label);
		EXPECT_EQ(got[i].kind, want[i].kind);
		EXPECT_EQ(got[i].label, want[i].label);
		// Text controls and the slider keep their frame's top, left and
		// width and grow downwards to the font's height.
		BRect frame = got[i].frame;
		bool grows = want[i].kind == "text" || want[i].kind == "slider";
		// Only growth is forgiven. A control that ends higher than the table says keeps its own
		// bottom and fails the comparison below.
		if (grows && frame.bottom >= want[i].frame.bottom)
			frame.bottom = want[i].frame.bottom;
		EXPECT_EQ(frame, want[i].frame);
		EXPECT_EQ(got[i].divider, want[i].divider);
		EXPECT_EQ(got[i].code, want[i].code);
	}
	EXPECT_TRUE(ButtonLabelled("Ok")->IsDefault());

	// The form as drawn, for a person to look at: test-output/ in the build.
	const char* binary = std::getenv("PELK_BINARY_DIR");
	// Without the variable the folder is made under the directory the test was started in.
	std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-output";
	std::filesystem::create_directories(folder);
	ASSERT_TRUE(layer->Sync());
	EXPECT_EQ(layer->SaveImage((folder / "editor.png").c_str()), B_OK);
	BAutolock lock(editor);
	// A second look at the size, after the form has been drawn and its controls have taken their
	// height from the font.
	EXPECT_EQ(view->Frame(), editor->Bounds()) << "the window grew with the form";
}

// The security and pin of a record, read under its lock.
std::pair<std::string, std::string>
securityOf(pelkMailServer* server)
{
	BAutolock lock(server->locker);
	return {server->security.String(), server->certificate.String()};
}

// Only compared as text: the tests look at whether the record still holds it after the editor has
// closed.
const char kPin[] = "5f3c0d1e2a4b6c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7";

struct SecurityCase {
	const char* name;
	const char* stored;                        // the record's security; NULL: add mode
	const char* shown;                         // the field's label when the editor opens
	// The entries are 0 for TLS, 1 for STARTTLS and 2 for None, as the cases below show.
	int32 choose;                              // the menu entry the user picks, -1 for none
	const char* host;                          // typed at the end of the server's name
	std::pair<std::string, std::string> want;  // security and pin after Ok
};

class EditorSecurity : public ServerWindowTest, public testing::WithParamInterface<SecurityCase> {
protected:
	std::string FieldLabel()
	{
		BAutolock lock(editor);
		BMenuItem* marked = view->securityField->Menu()->FindMarked();
		return marked != nullptr ? marked->Label() : "<none>";
	}
};

TEST_P(EditorSecurity, IsShownChosenAndStored)
{
	const SecurityCase& c = GetParam();
	pelkMailServer* record = nullptr;
	if (c.stored != nullptr) {
		record = new pelkMailServer();
		setSettings(record, kStored);
		// The lock ends with this block, before the editor is opened on the record and needs to
		// read it.
		BAutolock lock(record->locker);
		record->security = c.stored;
		record->certificate = kPin;
	}
	Open(record);
	EXPECT_EQ(FieldLabel(), c.shown);
	if (c.choose >= 0) {
		// The editor's thread holds its lock while the menu is open.
		BRect item;
		{
			BAutolock lock(editor);
			item = view->securityField->Menu()->ItemAt(c.choose)->Frame();
		}
		// The same steps as in Choose(): the frame is read first, the entry is clicked in the
		// popup, and the test waits for the popup to go.
		Click(view->securityField);
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		ASSERT_TRUE(popup->Sync());
		popup->Click(BPoint(std::floor((item.left + item.right) / 2),
			std::floor((item.top + item.bottom) / 2)));
		ASSERT_TRUE(waitFor([] { return HeadlessBackend::Get()->WaitForPopup(0) == nullptr; }));
		ASSERT_TRUE(layer->Sync());
	}
	if (*c.host)
		TypeInto(view->hostControl, c.host);
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* reported = ServerIn(got[0]);
	ASSERT_NE(reported, nullptr);
	EXPECT_EQ(securityOf(reported), c.want);
	reported->Release();
	if (record != nullptr)
		record->Release();
}

// The pin belongs to the server, not to the mode: changing only the mode keeps it, while any
// change of the server's text drops it. Typing ":995" at the end counts too, since
// "pop.example.org:995" is another text. A new mailbox starts on TLS without a pin.
INSTANTIATE_TEST_SUITE_P(Table, EditorSecurity,
	testing::Values(SecurityCase{"NewMailboxStartsOnTls", nullptr, "TLS", -1, "", {"tls", ""}},
		SecurityCase{"NewMailboxChoosesStarttls", nullptr, "TLS", 1, "", {"starttls", ""}},
		SecurityCase{"EditShowsStarttlsAndKeepsThePin", "starttls", "STARTTLS", -1, "",
			{"starttls", kPin}},
		SecurityCase{"EditShowsNoneAndChoosesTls", "none", "None", 0, "", {"tls", kPin}},
		SecurityCase{"EditChoosesNone", "tls", "TLS", 2, "", {"none", kPin}},
		SecurityCase{"AnotherServerLosesThePin", "tls", "TLS", -1, ".new", {"tls", ""}},
		SecurityCase{"AnotherServerAndMode", "starttls", "STARTTLS", 0, ":995", {"tls", ""}}),
	[](const testing::TestParamInfo<SecurityCase>& info) { return info.param.name; });

TEST_F(ServerWindowTest, SignInChoiceEnablesTheFieldsItUses)
{
	Open(nullptr);
	// Each choice leaves just one of the three ways in enabled. The password entry comes last so
	// that its field has to be enabled again after being disabled, and not merely be found as the
	// form opened.
	struct {
		int32 entry;
		const char* value;
		bool password, tokenCommand, button;
	} cases[] = {
		{1, "browser", false, false, true},
		{2, "command", false, true, false},
		{0, "password", true, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.value);
		// Called before the lock is taken below, because the editor's thread needs the window to
		// open the menu and handle the choice.
		Choose(view->signInField, c.entry);
		BAutolock lock(editor);
		EXPECT_STREQ(view->signIn(), c.value);
		EXPECT_EQ(view->passControl->IsEnabled(), c.password);
		EXPECT_EQ(view->tokenCommandControl->IsEnabled(), c.tokenCommand);
		EXPECT_EQ(view->signInButton->IsEnabled(), c.button);
	}
	// With "Command", Tab goes from the sign-in field to the token command,
	// and the disabled password field is left out.
	Choose(view->signInField, 2);
	{
		BAutolock lock(editor);
		view->userControl->TextView()->MakeFocus(true);
	}
	// "Folders" is missing after the security field because this new mailbox is still on POP3.
	std::vector<BView*> want = {view->pop3Button, view->imapButton, view->securityField,
		view->previewBox, view->keepNewBox, view->signInField,
		view->tokenCommandControl->TextView(), view->freqSlider};
	for (BView* next : want) {
		layer->Key(kTab);
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(CurrentFocus(), next);
	}
}

TEST_F(ServerWindowTest, TokenSignInsAreStoredAndNeedASecureConnection)
{
	BApplication app("application/x-vnd.QRV-Pelk-editor-test");  // lists the alert
	Open(nullptr);
	TypeInto(view->hostControl, "imap.example.org");
	Choose(view->signInField, 2);
	// Possible only after the sign-in choice above, which enables this field.
	TypeInto(view->tokenCommandControl, "pass show mail");
	Choose(view->securityField, 2);  // None
	Click(ButtonLabelled("Ok"));
	BAlert* alert = AppRunner::waitForAlert();
	ASSERT_NE(alert, nullptr);
	EXPECT_EQ(AppRunner::contentOf(alert).text,
		"A sign-in with the browser or a token command needs a secure connection: choose TLS or "
		"STARTTLS under Security.");
	AppRunner::press(alert);
	EXPECT_TRUE(editorMessenger.IsValid()) << "the editor stays open";
	// The refused Ok must leave the form as it was: the second Ok below changes only the security
	// and still stores the token command typed before.
	EXPECT_TRUE(reports->Take().empty());

	Choose(view->securityField, 1);  // STARTTLS
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* added = ServerIn(got[0]);
	ASSERT_NE(added, nullptr);
	{
		BAutolock lock(added->locker);
		EXPECT_STREQ(added->signIn.String(), "command");
		EXPECT_STREQ(added->tokenCommand.String(), "pass show mail");
		EXPECT_STREQ(added->security.String(), "starttls");
	}

	// Opened again on that record, the editor shows its sign-in.
	Open(added);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(view->signIn(), "command");
		EXPECT_STREQ(view->tokenCommandControl->Text(), "pass show mail");
		EXPECT_FALSE(view->passControl->IsEnabled());
	}
	Click(ButtonLabelled("Cancel"));
	ReportsAfterClosing();
	// Cancel passes no use on, so only the one that came with the first report is left.
	added->Release();
}

TEST_F(ServerWindowTest, SignInButtonOpensTheSignInWindowAndKeepsItsProvider)
{
	Open(nullptr);
	TypeInto(view->hostControl, "imap.example.org");
	Choose(view->signInField, 1);
	Click(view->signInButton);
	HeadlessWindow* signIn = HeadlessBackend::Get()->WaitForWindow("Sign In", kWait);
	ASSERT_NE(signIn, nullptr);
	signIn->Key("\x1b");
	// Waits until the window titled "Sign In" has gone. Escape closes it without a result, and the
	// editor must carry on.
	EXPECT_TRUE(
		waitFor([] { return HeadlessBackend::Get()->WaitForWindow("Sign In", 0) == nullptr; }));

	// What a sign-in reports is the record's provider after "Ok".
	BMessage signedIn('SgOk');
	// The test plays the part of a finished sign-in and sends its message to the editor directly.
	// The three strings must arrive before Ok is pressed, as Ok is what copies them into the
	// record.
	signedIn.AddString("issuer", "https://id.example.org");
	signedIn.AddString("client", "c-1");
	signedIn.AddString("scopes", "mail");
	editorMessenger.SendMessage(&signedIn);
	Click(ButtonLabelled("Ok"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* added = ServerIn(got[0]);
	ASSERT_NE(added, nullptr);
	{
		BAutolock lock(added->locker);
		EXPECT_STREQ(added->signIn.String(), "browser");
		EXPECT_STREQ(added->oauthIssuer.String(), "https://id.example.org");
		EXPECT_STREQ(added->oauthClient.String(), "c-1");
		EXPECT_STREQ(added->oauthScopes.String(), "mail");
	}
	added->Release();
}

TEST_F(ServerWindowTest, CancelLeavesTheSecurityAlone)
{
	pelkMailServer* record = new pelkMailServer();
	setSettings(record, kStored);
	{
		BAutolock lock(record->locker);
		record->security = "starttls";
		record->certificate = kPin;
	}
	Open(record);
	{
		BAutolock lock(editor);
		view->setSecurity("none");
	}
	// Changes the server's name as well, which on Ok would drop the pin. After Cancel both the
	// mode and the pin must be as stored.
	TypeInto(view->hostControl, "x");
	Click(ButtonLabelled("Cancel"));
	ReportsAfterClosing();
	EXPECT_EQ(securityOf(record), (std::pair<std::string, std::string>{"starttls", kPin}));
	record->Release();
}

// "Show senders and subjects" and "Keep mail new until seen": on for a new
// mailbox, the record's choice when one is edited; a click turns it over,
// Ok stores it, Cancel does not, and the next edit shows what was stored.
// The other box keeps its own value meanwhile.
struct PreviewCase {
	const char* name;
	// In add mode there is no record to set up, and the test takes the one from the report
	// instead. A row with -1 therefore needs ok to be true, or there would be no record to check
	// or to open again.
	int stored;  // the record's choice; -1: add mode
	int32 shown;
	int clicks;
	bool ok;
	bool want;
};

// Ties a check box of the form to the member of the record it stands for, through pointers to
// members, so that one test body serves both boxes.
struct ChoiceBox {
	const char* name;
	BCheckBox* pelkServerView::*box;
	bool pelkMailServer::*choice;
};

const ChoiceBox kChoiceBoxes[] = {
	{"Preview", &pelkServerView::previewBox, &pelkMailServer::preview},
	{"KeepNew", &pelkServerView::keepNewBox, &pelkMailServer::keepNew},
};

class EditorPreviewChoice : public ServerWindowTest,
							public testing::WithParamInterface<std::tuple<ChoiceBox, PreviewCase>> {
};

TEST_P(EditorPreviewChoice, IsShownStoredAndShownAgain)
{
	const ChoiceBox& which = std::get<0>(GetParam());
	const PreviewCase& c = std::get<1>(GetParam());
	// Picks the box that is not under test, to show that a click on one leaves the other's value
	// alone.
	const ChoiceBox& other = which.box == kChoiceBoxes[0].box ? kChoiceBoxes[1] : kChoiceBoxes[0];
	pelkMailServer* record = nullptr;
	if (c.stored >= 0) {
		record = new pelkMailServer();
		setSettings(record, kStored);
		BAutolock lock(record->locker);
		record->*which.choice = c.stored != 0;
		// Set to the value a new mailbox starts with, so that the check at the end expects the
		// same in both modes.
		record->*other.choice = true;
	}
	Open(record);
	{
		BAutolock lock(editor);
		EXPECT_EQ((view->*which.box)->Value(), c.shown);
	}
	// Each click turns the box over: "EditClickedTwice" goes from off to on and back to off, and
	// Ok must then store off.
	for (int i = 0; i < c.clicks; i++)
		Click(view->*which.box);
	if (record == nullptr)
		TypeInto(view->hostControl, "pop.example.org");
	Click(ButtonLabelled(c.ok ? "Ok" : "Cancel"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* reported = ServerIn(got[0]);
	ASSERT_EQ(reported != nullptr, c.ok);
	// Both branches leave the test with exactly one use: a new record's comes from the report, and
	// an edited one gives back the editor's share and keeps the test's own. That matches the
	// single Release() at the end.
	if (record == nullptr)
		record = reported;
	else if (reported != nullptr)
		reported->Release();  // the editor's use came with the report
	{
		BAutolock lock(record->locker);
		EXPECT_EQ(record->*which.choice, c.want);
		EXPECT_TRUE(record->*other.choice);
	}
	Open(record);
	{
		BAutolock lock(editor);
		EXPECT_EQ((view->*which.box)->Value(), c.want ? B_CONTROL_ON : B_CONTROL_OFF);
	}
	layer->CloseBox();
	ReportsAfterClosing();
	record->Release();
}

// Combines 2 boxes with 6 cases into 12 tests.
INSTANTIATE_TEST_SUITE_P(Table, EditorPreviewChoice,
	testing::Combine(testing::ValuesIn(kChoiceBoxes),
		testing::Values(PreviewCase{"NewMailboxOn", -1, B_CONTROL_ON, 0, true, true},
			PreviewCase{"NewMailboxTurnedOff", -1, B_CONTROL_ON, 1, true, false},
			PreviewCase{"EditTurnedOff", 1, B_CONTROL_ON, 1, true, false},
			PreviewCase{"EditTurnedOn", 0, B_CONTROL_OFF, 1, true, true},
			PreviewCase{"EditClickedTwice", 0, B_CONTROL_OFF, 2, true, false},
			PreviewCase{"CancelKeepsIt", 1, B_CONTROL_ON, 1, false, true})),
	[](const testing::TestParamInfo<std::tuple<ChoiceBox, PreviewCase>>& info) {
		// Both names are needed to keep the tests apart, as in "PreviewEditTurnedOff" and
		// "KeepNewEditTurnedOff".
		return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
	});

// "Folders": enabled for an IMAP mailbox only, following the protocol
// buttons; Tab passes through it only then. Ok stores the names it holds
// (a POP3 mailbox keeps them too, for when it turns IMAP), Cancel does
// not, and the next edit shows what was stored.
struct FoldersCase {
	const char* name;
	int32 protocol;  // the record's; 0: add mode (POP3)
	// The names one by one as the record keeps them; shown and shownAgain are the same list as the
	// single text in the field, joined with a comma and a blank.
	std::vector<std::string> stored;
	const char* shown;
	const char* typed;  // typed at the end of the field
	bool chooseImap;
	bool ok;
	std::vector<std::string> want;
	const char* shownAgain;
};

class EditorFolders : public ServerWindowTest, public testing::WithParamInterface<FoldersCase> {
protected:
	// Reads the state under the window's lock, since the editor's thread changes it when a
	// protocol button is clicked.
	bool FieldEnabled()
	{
		BAutolock lock(editor);
		return view->foldersControl->IsEnabled();
	}
};

TEST_P(EditorFolders, FollowTheProtocolAndAreStoredAndShownAgain)
{
	const FoldersCase& c = GetParam();
	pelkMailServer* record = nullptr;
	if (c.protocol != 0) {
		record = new pelkMailServer();
		setSettings(record, kStored);
		BAutolock lock(record->locker);
		record->protocol = c.protocol;
		record->folders = c.stored;
	}
	Open(record);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(view->foldersControl->Text(), c.shown);
	}
	EXPECT_EQ(FieldEnabled(), c.protocol == 'IMAP');
	if (c.chooseImap) {
		// The protocol has to be chosen before anything is typed, as the field is disabled until
		// then.
		Click(view->imapButton);
		ASSERT_TRUE(layer->Sync());
		EXPECT_TRUE(FieldEnabled());
	}
	if (*c.typed)
		TypeInto(view->foldersControl, c.typed);
	if (record == nullptr)
		TypeInto(view->hostControl, "imap.example.org");
	Click(ButtonLabelled(c.ok ? "Ok" : "Cancel"));
	std::vector<BMessage> got = ReportsAfterClosing();
	ASSERT_EQ(got.size(), 1u);
	pelkMailServer* reported = ServerIn(got[0]);
	ASSERT_EQ(reported != nullptr, c.ok);
	// As with the check boxes, a new record is taken from the report, so a case with protocol 0
	// must end with Ok.
	if (record == nullptr)
		record = reported;
	else if (reported != nullptr)
		reported->Release();  // the editor's use came with the report
	{
		BAutolock lock(record->locker);
		EXPECT_EQ(record->folders, c.want);
	}
	Open(record);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(view->foldersControl->Text(), c.shownAgain);
	}
	// Back to POP3: the field is disabled and keeps its text.
	Click(view->pop3Button);
	// The click on POP3 is followed by the close box and never stored; it shows only how the field
	// reacts.
	ASSERT_TRUE(layer->Sync());
	EXPECT_FALSE(FieldEnabled());
	{
		BAutolock lock(editor);
		EXPECT_STREQ(view->foldersControl->Text(), c.shownAgain);
	}
	layer->CloseBox();
	ReportsAfterClosing();
	record->Release();
}

// In "EditShowsThemAndAddsOne" the field becomes "INBOX, Work ,Entw\xc3\xbcrfe,, work ". It is
// split at the commas, blanks around a name are removed and the empty piece between the two commas
// is dropped, which gives four names. "Work" and "work" both stay, because the names are compared
// with their case.
INSTANTIATE_TEST_SUITE_P(Table, EditorFolders,
	testing::Values(FoldersCase{"NewMailboxWatchesTheInbox", 0, {}, "", "", false, true, {}, ""},
		FoldersCase{"NewImapMailboxWithFolders", 0, {}, "", "Work, Lists/Rust", true, true,
			{"Work", "Lists/Rust"}, "Work, Lists/Rust"},
		FoldersCase{"EditShowsThemAndAddsOne", 'IMAP', {"INBOX", "Work"}, "INBOX, Work",
			" ,Entw\xc3\xbcrfe,, work ", false, true, {"INBOX", "Work", "Entw\xc3\xbcrfe", "work"},
			"INBOX, Work, Entw\xc3\xbcrfe, work"},
		FoldersCase{"CancelKeepsThem", 'IMAP', {"Work"}, "Work", ",Other", false, false, {"Work"},
			"Work"},
		FoldersCase{"APop3MailboxKeepsThem", 'POP3', {"Work"}, "Work", "", false, true, {"Work"},
			"Work"}),
	[](const testing::TestParamInfo<FoldersCase>& info) { return info.param.name; });

// Tab passes through "Folders" for an IMAP mailbox, after "Security".
TEST_F(ServerWindowTest, TabPassesThroughFoldersForAnImapMailbox)
{
	Open(nullptr);
	Click(view->imapButton);
	ASSERT_TRUE(layer->Sync());
	// Starts at the security field, as the earlier part of the round is the same for both
	// protocols and is covered by the test of the whole order.
	Focus(view->securityField);
	std::vector<BView*> want = {view->foldersControl->TextView(), view->previewBox,
		view->keepNewBox, view->signInField};
	for (BView* next : want) {
		layer->Key(kTab);
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(CurrentFocus(), next);
	}
}

}  // namespace
