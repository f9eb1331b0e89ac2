// The editor's "Account" field on the headless display, with the real
// goa-daemon on with-keyring.sh's private bus: hidden when the service is
// not there, listed with it ("None" and one item per account), its frame,
// the form moved down and the window grown by its height, the Tab order,
// and an account chosen: server, user, security and IMAP filled in, the
// password, the sign-in and POP3 disabled, the account's id stored by "Ok".
#include "AppRunner.h"
#include "PassControl.h"
#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkServerWindow.h"

#include <Autolock.h>
#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <RadioButton.h>
#include <TextControl.h>
#include <TextView.h>
#include <headless/HeadlessBackend.h>
#include <headless/HeadlessWindow.h>

#include <GoaDaemon.h>
#include <Watchdog.h>

#include <atomic>
#include <cmath>
#include <memory>

using namespace pelk::test;

namespace {

// Stands in for the main window: takes the record an "Ok" reports (with
// the editor's use of it, which the test gives back).
class AddReports : public BLooper {
public:
	AddReports() : BLooper("reports") {}
	void MessageReceived(BMessage* message) override
	{
		void* server = nullptr;
		if ((message->what == 'AddD' || message->what == 'EdtD')
			&& message->FindPointer("server", &server) == B_OK)
			added = static_cast<pelkMailServer*>(server);
	}
	std::atomic<pelkMailServer*> added{nullptr};
};

class OnlineAccountField : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("PELK_DISPLAY", "headless", 1);
		reports = new AddReports;
		reports->Run();
		messenger = std::make_unique<BMessenger>(reports);
	}

	void TearDown() override
	{
		if (editorMessenger.LockTarget())
			editor->Quit();
		reports->Lock();
		reports->Quit();
	}

	void StartGoa()
	{
		if (!GoaDaemon::installed())
			GTEST_SKIP() << "gnome-online-accounts is not installed";
		goa.addImapAccount(
			{"account_1", "laura@example.org", "imap.example.org", "laura", true, false});
		goa.addImapAccount(
			{"account_2", "tom@example.net", "mail.example.net:1143", "tom", false, true});
		goa.start();
	}

	void Open(pelkMailServer* record = nullptr)
	{
		editor = new pelkServerWindow(BRect(200, 200, 400, 725),
			record != nullptr ? "Edit Server" : "Add Server", messenger.get(), record);
		editorMessenger = BMessenger(editor);
		view = editor->serverView;
		editor->Show();
		layer = dynamic_cast<HeadlessWindow*>(editor->Layer());
		ASSERT_NE(layer, nullptr);
		layer->Activate();
		ASSERT_TRUE(layer->Sync());
	}

	BPoint Middle(BView* target)
	{
		BAutolock lock(editor);
		BRect bounds = target->Bounds();
		return target->ConvertToWindow(BPoint(bounds.Width() / 2, bounds.Height() / 2));
	}

	// Chooses the account field's item at index and waits until the editor
	// has taken it in (the password field enabled for "None" only).
	void Choose(int32 index)
	{
		BMenuField* field = view->accountField;
		BRect item;
		{
			BAutolock lock(editor);
			item = field->Menu()->ItemAt(index)->Frame();
		}
		layer->Click(Middle(field));
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		ASSERT_TRUE(popup->Sync());
		popup->Click(BPoint(std::floor((item.left + item.right) / 2),
			std::floor((item.top + item.bottom) / 2)));
		ASSERT_TRUE(waitFor([] { return HeadlessBackend::Get()->WaitForPopup(0) == nullptr; }));
		ASSERT_TRUE(waitFor([this, index] {
			BAutolock lock(editor);
			return view->passControl->IsEnabled() == (index == 0);
		}));
		ASSERT_TRUE(layer->Sync());
	}

	BButton* Ok()
	{
		BAutolock lock(editor);
		for (int32 i = 0; BView* child = view->ChildAt(i); i++) {
			BButton* button = dynamic_cast<BButton*>(child);
			if (button != nullptr && strcmp(button->Label(), "Ok") == 0)
				return button;
		}
		return nullptr;
	}

	BView* Focus()
	{
		BAutolock lock(editor);
		return editor->CurrentFocus();
	}

	Watchdog watchdog{std::chrono::seconds(60)};
	TempDir home{"pelk-account-field-home"};
	GoaDaemon goa;
	AddReports* reports = nullptr;
	std::unique_ptr<BMessenger> messenger;
	pelkServerWindow* editor = nullptr;
	BMessenger editorMessenger;
	pelkServerView* view = nullptr;
	HeadlessWindow* layer = nullptr;
};

TEST_F(OnlineAccountField, HiddenWithoutTheService)
{
	Open();
	BAutolock lock(editor);
	EXPECT_EQ(view->accountField, nullptr);
	EXPECT_EQ(editor->Frame(), BRect(200, 200, 400, 725));
	EXPECT_EQ(view->hostControl->Frame().top, 50);
}

TEST_F(OnlineAccountField, ListedWithFramesAndTabOrder)
{
	StartGoa();
	Open();
	{
		BAutolock lock(editor);
		ASSERT_NE(view->accountField, nullptr);
		BMenu* menu = view->accountField->Menu();
		ASSERT_EQ(menu->CountItems(), 3);
		EXPECT_STREQ(menu->ItemAt(0)->Label(), "None");
		EXPECT_TRUE(menu->ItemAt(0)->IsMarked());
		EXPECT_STREQ(menu->ItemAt(1)->Label(), "laura@example.org (IMAP and SMTP)");
		EXPECT_STREQ(menu->ItemAt(2)->Label(), "tom@example.net (IMAP and SMTP)");
		EXPECT_STREQ(view->accountField->Label(), "Account");
		EXPECT_EQ(view->accountField->Divider(), 50);
		EXPECT_EQ(view->accountField->Frame(), BRect(5, 50, 185, 70));
		EXPECT_EQ(view->accountField->Parent(), view->hostControl->Parent());
		// Everything below moved down by the field's height, the window
		// grew by as much.
		EXPECT_EQ(view->hostControl->Frame().top, 75);
		EXPECT_EQ(view->passControl->Frame().top, 125);
		EXPECT_EQ(view->securityField->Frame(), BRect(5, 175, 185, 195));
		EXPECT_EQ(view->foldersControl->Frame().top, 200);
		EXPECT_EQ(view->previewBox->Frame(), BRect(5, 225, 185, 245));
		EXPECT_EQ(view->keepNewBox->Frame(), BRect(5, 250, 185, 270));
		EXPECT_EQ(view->signInField->Frame(), BRect(5, 275, 185, 295));
		EXPECT_EQ(view->signInButton->Frame(), BRect(105, 325, 185, 345));
		EXPECT_EQ(view->hostControl->Parent()->Frame(), BRect(5, 5, 195, 355));
		EXPECT_EQ(Ok()->Frame(), BRect(70, 520, 120, 540));
		EXPECT_EQ(editor->Frame(), BRect(200, 200, 400, 750));
		EXPECT_EQ(view->Frame(), editor->Bounds());
	}
	// Tab goes from the account field to the server and on down.
	EXPECT_EQ(Focus(), view->nameControl->TextView());
	{
		BAutolock lock(editor);
		view->accountField->MakeFocus(true);
	}
	const std::vector<BView*> next = {view->hostControl->TextView(), view->userControl->TextView(),
		view->passControl->TextView(), view->pop3Button};
	for (BView* want : next) {
		layer->Key("\t");
		ASSERT_TRUE(layer->Sync());
		EXPECT_EQ(Focus(), want);
	}
}

TEST_F(OnlineAccountField, ChoosingAnAccountFillsTheFormAndOkStoresIt)
{
	StartGoa();
	Open();
	ASSERT_NE(view->accountField, nullptr);
	{
		// A browser sign-in chosen first gives way to the account's.
		BAutolock lock(editor);
		view->setSignIn("browser");
		ASSERT_TRUE(view->signInButton->IsEnabled());
	}
	Choose(2);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(view->hostControl->Text(), "mail.example.net:1143");
		EXPECT_STREQ(view->userControl->Text(), "tom");
		EXPECT_STREQ(view->security(), "starttls");
		EXPECT_EQ(view->imapButton->Value(), 1);
		EXPECT_EQ(view->pop3Button->Value(), 0);
		EXPECT_TRUE(view->foldersControl->IsEnabled());
		EXPECT_FALSE(view->passControl->IsEnabled());
		EXPECT_FALSE(view->pop3Button->IsEnabled());
		EXPECT_STREQ(view->signIn(), "password");
		EXPECT_FALSE(view->signInField->IsEnabled());
		EXPECT_FALSE(view->tokenCommandControl->IsEnabled());
		EXPECT_FALSE(view->signInButton->IsEnabled());
	}
	// Back to "None": the password and the sign-in are the user's again.
	Choose(0);
	{
		BAutolock lock(editor);
		EXPECT_TRUE(view->passControl->IsEnabled());
		EXPECT_TRUE(view->pop3Button->IsEnabled());
		EXPECT_TRUE(view->signInField->IsEnabled());
	}
	Choose(1);
	{
		BAutolock lock(editor);
		EXPECT_STREQ(view->hostControl->Text(), "imap.example.org");
		EXPECT_STREQ(view->security(), "tls");
	}
	layer->Click(Middle(Ok()));
	ASSERT_TRUE(waitFor([this] { return reports->added.load() != nullptr; }));
	pelkMailServer* added = reports->added;
	{
		BAutolock lock(added->locker);
		EXPECT_STREQ(added->account.String(), "account_1");
		EXPECT_STREQ(added->hostName.String(), "imap.example.org");
		EXPECT_STREQ(added->userName.String(), "laura");
		EXPECT_STREQ(added->security.String(), "tls");
		EXPECT_EQ(added->protocol, (int32)'IMAP');
		EXPECT_TRUE(added->password.IsEmpty());
		EXPECT_STREQ(added->signIn.String(), "password");
	}
	added->Release();
}

// The field is for new mailboxes; an edited one from an account keeps its
// password with the account.
TEST_F(OnlineAccountField, EditingAMailboxFromAnAccount)
{
	StartGoa();
	pelkMailServer* record = new pelkMailServer();
	record->hostName = "imap.example.org";
	record->userName = "laura";
	record->protocol = 'IMAP';
	record->account = "account_1";
	Open(record);
	{
		BAutolock lock(editor);
		EXPECT_EQ(view->accountField, nullptr);
		EXPECT_EQ(editor->Frame(), BRect(200, 200, 400, 725));
		EXPECT_FALSE(view->passControl->IsEnabled());
		EXPECT_FALSE(view->pop3Button->IsEnabled());
		EXPECT_FALSE(view->signInField->IsEnabled());
		EXPECT_FALSE(view->signInButton->IsEnabled());
	}
	layer->Click(Middle(Ok()));
	ASSERT_TRUE(waitFor([this] { return reports->added.load() != nullptr; }));
	EXPECT_EQ(reports->added.load(), record);
	{
		BAutolock lock(record->locker);
		EXPECT_STREQ(record->account.String(), "account_1");
	}
	record->Release();
	record->Release();
}

}  // namespace
