// The sign-in window on the headless display: its form and Tab order, the
// providers' fields, Escape and Cancel (also while the browser is away),
// and sign-ins at the real test provider through the browser stand-in:
// "Signed in" with the refresh token in the keyring and the editor told,
// or the provider's refusal shown.
#include "AppRunner.h"
#include "pelkSignInWindow.h"
#include "signInToken.h"

#include <Autolock.h>
#include <Button.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>
#include <headless/HeadlessBackend.h>
#include <headless/HeadlessWindow.h>

#include <DovecotServer.h>
#include <OidcServer.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

using namespace pelk::test;

namespace {

// Stands in for the editor: keeps the issuer of each 'SgOk' report.
class EditorStandIn : public BLooper {
public:
	EditorStandIn() : BLooper("editor") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'SgOk')
			issuer = message->FindString("issuer");
		// Counted only after the issuer is stored, so the atomic increment publishes the string to
		// the test's thread. Messages of other kinds count too, so a count of 0 means the editor
		// was told nothing.
		reports++;
	}
	std::atomic<int> reports{0};
	std::string issuer;  // read once reports has counted it
};

class SignInWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("PELK_DISPLAY", "headless", 1);
		fEditor = new EditorStandIn;
		fEditor->Run();
	}

	void TearDown() override
	{
		// A window that closed itself has deleted its object; LockTarget then fails and the stale
		// pointer stays untouched. The same holds when Open never ran. Quit needs the lock that
		// LockTarget took.
		if (fMessenger.LockTarget())
			fWindow->Quit();
		fEditor->Lock();
		fEditor->Quit();
		// The keyring entry outlives a test: a token left by one sign-in would break the test that
		// expects to find none.
		signInToken::refreshTokens().RemovePassword("imap.example.org", "ann");
	}

	void Open(const char* issuer = "", const char* client = "", const char* scopes = "")
	{
		fWindow = new pelkSignInWindow(BPoint(100, 100), BMessenger(fEditor), "imap.example.org",
			"ann", issuer, client, scopes);
		// Taken before Show starts the window's thread, while the object surely exists; from then
		// on the messenger tells whether it still does.
		fMessenger = BMessenger(fWindow);
		fWindow->Show();
		fLayer = dynamic_cast<HeadlessWindow*>(fWindow->Layer());
		ASSERT_NE(fLayer, nullptr);
		fLayer->Activate();
		ASSERT_TRUE(fLayer->Sync());
	}

	std::string Text(BTextControl* control)
	{
		BAutolock lock(fWindow);
		return control->Text();
	}

	std::string Status()
	{
		BAutolock lock(fWindow);
		return fWindow->statusView->Text();
	}

	BButton* Button(const char* label)
	{
		BAutolock lock(fWindow);
		for (int32 i = 0; BView* child = fWindow->ChildAt(0)->ChildAt(i); i++) {
			BButton* button = dynamic_cast<BButton*>(child);
			if (button != nullptr && strcmp(button->Label(), label) == 0)
				return button;
		}
		ADD_FAILURE() << "no button " << label;
		return nullptr;
	}

	void Click(BView* target)
	{
		BPoint middle;
		{
			BAutolock lock(fWindow);
			BRect bounds = target->Bounds();
			middle = target->ConvertToWindow(BPoint(bounds.Width() / 2, bounds.Height() / 2));
		}
		fLayer->Click(middle);
	}

	void ChooseProvider(int32 index)
	{
		BRect item;
		{
			BAutolock lock(fWindow);
			// Read before the click opens the menu. The frame is in the menu's coordinates, which
			// are used below as the popup's, and floor lands the click on a whole pixel.
			item = fWindow->providerField->Menu()->ItemAt(index)->Frame();
		}
		Click(fWindow->providerField);
		HeadlessWindow* popup = HeadlessBackend::Get()->WaitForPopup(kWait);
		ASSERT_NE(popup, nullptr);
		ASSERT_TRUE(popup->Sync());
		popup->Click(BPoint(std::floor((item.left + item.right) / 2),
			std::floor((item.top + item.bottom) / 2)));
		ASSERT_TRUE(waitFor([] { return HeadlessBackend::Get()->WaitForPopup(0) == nullptr; }));
		ASSERT_TRUE(fLayer->Sync());
	}

	bool Closed()
	{
		// Asks the messenger, since fWindow dangles once the window has quit.
		return waitFor([this] { return !fMessenger.IsValid(); });
	}

	Watchdog fWatchdog{std::chrono::seconds(120)};
	EditorStandIn* fEditor = nullptr;
	pelkSignInWindow* fWindow = nullptr;
	BMessenger fMessenger;
	HeadlessWindow* fLayer = nullptr;
};

}  // namespace

TEST_F(SignInWindowTest, FormTabOrderAndEscape)
{
	Open();
	{
		BAutolock lock(fWindow);
		EXPECT_STREQ(fWindow->Title(), "Sign In");
		// BRect edges are inclusive, so this window is 281 pixels wide and 166 high.
		EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 380, 265));
		EXPECT_EQ(fWindow->providerField->Frame(), BRect(5, 5, 275, 25));
		EXPECT_EQ(fWindow->issuerControl->Frame().LeftTop(), BPoint(5, 30));
		EXPECT_EQ(fWindow->clientControl->Frame().LeftTop(), BPoint(5, 55));
		EXPECT_EQ(fWindow->scopesControl->Frame().LeftTop(), BPoint(5, 80));
		EXPECT_EQ(fWindow->CurrentFocus(), fWindow->issuerControl->TextView());
	}
	EXPECT_EQ(Button("Sign In")->Frame(), BRect(140, 135, 205, 155));
	EXPECT_TRUE(Button("Sign In")->IsDefault());
	EXPECT_EQ(Button("Cancel")->Frame(), BRect(210, 135, 275, 155));
	// Focus starts in the issuer field, so the list begins with the next stop and ends where it
	// started: six Tabs make the full circle.
	std::vector<BView*> want = {fWindow->clientControl->TextView(),
		fWindow->scopesControl->TextView(), Button("Sign In"), Button("Cancel"),
		fWindow->providerField, fWindow->issuerControl->TextView()};
	for (BView* next : want) {
		fLayer->Key("\t");
		ASSERT_TRUE(fLayer->Sync());
		BAutolock lock(fWindow);
		EXPECT_EQ(fWindow->CurrentFocus(), next);
	}
	fLayer->Key("\x1b");
	EXPECT_TRUE(Closed());
}

TEST_F(SignInWindowTest, ProvidersFillTheirFields)
{
	Open();
	// With an empty issuer the form opens with Google's values already filled in; items 1 and 2
	// then replace them, the latter with an empty issuer.
	EXPECT_EQ(Text(fWindow->issuerControl), "https://accounts.google.com");
	EXPECT_EQ(Text(fWindow->scopesControl), "https://mail.google.com/");
	ChooseProvider(1);
	EXPECT_EQ(Text(fWindow->issuerControl), "https://login.microsoftonline.com/common/v2.0");
	EXPECT_EQ(Text(fWindow->scopesControl),
		"https://outlook.office.com/IMAP.AccessAsUser.All "
		"https://outlook.office.com/POP.AccessAsUser.All offline_access");
	ChooseProvider(2);
	EXPECT_EQ(Text(fWindow->issuerControl), "");
	Click(Button("Cancel"));
	// The next Open overwrites fWindow and its messenger, so the first window has to be gone by
	// now; TearDown could no longer reach it.
	EXPECT_TRUE(Closed());

	// A mailbox's own provider comes back as it was.
	Open("https://id.example.org", "my-client", "mail offline_access");
	EXPECT_EQ(Text(fWindow->issuerControl), "https://id.example.org");
	EXPECT_EQ(Text(fWindow->clientControl), "my-client");
	EXPECT_EQ(Text(fWindow->scopesControl), "mail offline_access");
	BAutolock lock(fWindow);
	EXPECT_STREQ(fWindow->providerField->Menu()->FindMarked()->Label(), "Other\xE2\x80\xA6");
}

TEST_F(SignInWindowTest, SignsInAtTheProvider)
{
	PELK_REQUIRE_OAUTH_PROVIDER();
	OidcServer provider;
	provider.useAsBrowser();
	Open(provider.issuer().c_str(), "pelk", "openid");
	Click(Button("Sign In"));
	EXPECT_TRUE(waitFor([this] { return Status() == "Signed in"; })) << Status();
	BString held;
	EXPECT_EQ(signInToken::refreshTokens().GetPassword("imap.example.org", "ann", &held), B_OK);
	EXPECT_GT(held.Length(), 20);
	// The report crosses to the editor's own thread and may come after the status changes, so it
	// is waited for as well; the issuer is read only once it is counted.
	EXPECT_TRUE(waitFor([this] { return fEditor->reports == 1; }));
	EXPECT_EQ(fEditor->issuer, provider.issuer());
}

TEST_F(SignInWindowTest, ShowsTheProvidersRefusalAndCancelsAWait)
{
	PELK_REQUIRE_OAUTH_PROVIDER();
	OidcServer provider;
	provider.useAsBrowser();
	setenv("PELK_TEST_BROWSER_DOES", "deny", 1);
	Open(provider.issuer().c_str(), "pelk", "openid");
	Click(Button("Sign In"));
	EXPECT_TRUE(waitFor([this] {
		return Status().rfind("Sign-in failed: the provider refused", 0) == 0;
	})) << Status();
	EXPECT_EQ(fEditor->reports, 0);

	// The browser never comes back: Cancel ends the wait and the window.
	setenv("PELK_TEST_BROWSER_DOES", "nothing", 1);
	Click(Button("Sign In"));
	// Without this wait Cancel could come before the sign-in has begun, and the test would not
	// show that a pending one can be ended.
	EXPECT_TRUE(waitFor([this] { return Status() == "Waiting for the browser\xE2\x80\xA6"; }));
	Click(Button("Cancel"));
	EXPECT_TRUE(Closed());
	unsetenv("PELK_TEST_BROWSER_DOES");
	BString held;
	// Neither the refused nor the cancelled attempt may leave a token behind.
	EXPECT_EQ(signInToken::refreshTokens().GetPassword("imap.example.org", "ann", &held),
		B_ENTRY_NOT_FOUND);
}
