// The editor's Sign-in field and the sign-in window on a real X server
// (tests/fixtures/with-xvfb.sh), driven by xdotool as a user drives them:
// the windows' frames as X has them, Tab through the sign-in window's
// fields, Escape closing it. The screenshots go to test-output
// (editor-sign-in-xvfb.png, sign-in-window-xvfb.png).
#include "PassControl.h"
#include "pelkMailServer.h"
#include "pelkServerView.h"
#include "pelkServerWindow.h"
#include "pelkSignInWindow.h"

#include <Autolock.h>
#include <Button.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <TextControl.h>
#include <TextView.h>

#include <Command.h>
#include <Desktop.h>
#include <WaitUntil.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

std::string
OutputFile(const std::string& name)
{
	const char* binary = std::getenv("PELK_BINARY_DIR");
	std::filesystem::path folder = std::filesystem::path(binary ? binary : ".") / "test-output";
	std::filesystem::create_directories(folder);
	return (folder / name).string();
}

bool
Shown(const std::string& title)
{
	return !runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})
				.output.empty();
}

bool
Gone(const std::string& title)
{
	return waitUntil([&] { return !Shown(title); });
}

class SignInXvfbTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Desktop::available()) << "run under tests/fixtures/with-xvfb.sh";
		unsetenv("PELK_DISPLAY");
		fReports = new BLooper("reports");
		fReports->Run();
		fMessenger = new BMessenger(fReports);
	}

	void TearDown() override
	{
		for (BWindow* window : {static_cast<BWindow*>(fSignIn), static_cast<BWindow*>(fEditor)}) {
			if (window != nullptr && BMessenger(window).LockTarget())
				window->Quit();
		}
		fReports->Lock();
		fReports->Quit();
		delete fMessenger;
	}

	// Waits until WINDOW's focus is VIEW.
	static bool FocusIs(BWindow* window, BView* view)
	{
		return waitUntil([&] {
			BAutolock lock(window);
			return window->CurrentFocus() == view;
		});
	}

	Watchdog fWatchdog{120s};
	BLooper* fReports = nullptr;
	BMessenger* fMessenger = nullptr;
	pelkServerWindow* fEditor = nullptr;
	pelkSignInWindow* fSignIn = nullptr;
};

}  // namespace

TEST_F(SignInXvfbTest, TheEditorsSignInFieldOnTheScreen)
{
	pelkMailServer* record = new pelkMailServer();
	record->hostName = "imap.example.org";
	record->userName = "ann";
	record->signIn = "browser";
	fEditor = new pelkServerWindow(BRect(40, 40, 240, 565), "Edit Server", fMessenger, record);
	fEditor->Show();
	std::string window = Desktop::findWindow("Edit Server");
	Desktop::Geometry frame = Desktop::geometry(window);
	EXPECT_EQ(frame.width, 201);
	EXPECT_EQ(frame.height, 526);
	{
		BAutolock lock(fEditor);
		EXPECT_STREQ(fEditor->serverView->signInField->Menu()->FindMarked()->Label(), "Browser");
		EXPECT_FALSE(fEditor->serverView->passControl->IsEnabled());
		EXPECT_TRUE(fEditor->serverView->signInButton->IsEnabled());
	}
	std::string shot = OutputFile("editor-sign-in-xvfb.png");
	Desktop::screenshot(window, shot);
	// The "Token" field (55..185 across, 275..295 down in the box at 5, 5)
	// and the "Sign In…" button (105..185, 300..320): their
	// dark borders where the form puts them, the panel grey between them.
	Desktop::Color panel{216, 216, 216};
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 150, 301), panel));
	EXPECT_LT(Desktop::pixel(shot, 110, 305).red, 160) << "no button edge at its left";
	// "Show senders and subjects" (5, 200 in the box) is on: the foot of its
	// check mark is dark in the white box.
	EXPECT_LT(Desktop::pixel(shot, 16, 217).red, 100) << "no check mark";
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 19, 217), {255, 255, 255}));

	// "Sign In…" opens the sign-in window, which takes the focus.
	Desktop::focus(window);
	{
		BAutolock lock(fEditor);
		BRect button = fEditor->serverView->signInButton->Bounds();
		BPoint middle = fEditor->serverView->signInButton->ConvertToWindow(
			BPoint(button.Width() / 2, button.Height() / 2));
		frame = Desktop::geometry(window);
		Desktop::click(frame.x + (int)middle.x, frame.y + (int)middle.y);
	}
	std::string signIn = Desktop::findWindow("Sign In");
	Desktop::focus(signIn);
	Desktop::key("Escape");
	EXPECT_TRUE(Gone("Sign In"));
	EXPECT_TRUE(Shown("Edit Server")) << "Escape in the sign-in window closed the editor";
	if (BMessenger(fEditor).LockTarget())
		fEditor->Quit();
	fEditor = nullptr;
	record->Release();
}

TEST_F(SignInXvfbTest, TheSignInWindowsFrameTabOrderAndEscape)
{
	fSignIn =
		new pelkSignInWindow(BPoint(100, 100), *fMessenger, "imap.example.org", "ann", "", "", "");
	fSignIn->Show();
	std::string window = Desktop::findWindow("Sign In");
	Desktop::Geometry frame = Desktop::geometry(window);
	EXPECT_EQ(frame.width, 281);
	EXPECT_EQ(frame.height, 166);
	Desktop::focus(window);
	ASSERT_TRUE(FocusIs(fSignIn, fSignIn->issuerControl->TextView()));

	std::string shot = OutputFile("sign-in-window-xvfb.png");
	Desktop::screenshot(window, shot);
	// The fields' white boxes start at the same divider (65 across), each
	// 25 down from the one above; the panel grey is left of them.
	for (int top : {30, 55, 80}) {
		SCOPED_TRACE(top);
		EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 270, top + 10), {255, 255, 255}));
		EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 62, top + 10), {216, 216, 216}));
	}
	// The status line (108..128 down), empty before a sign-in, is part of
	// the panel, not a white box that looks like a field.
	EXPECT_TRUE(Desktop::near(Desktop::pixel(shot, 150, 118), {216, 216, 216}));

	BButton* signInButton = nullptr;
	BButton* cancelButton = nullptr;
	{
		BAutolock lock(fSignIn);
		for (int32 i = 0; BView* child = fSignIn->ChildAt(0)->ChildAt(i); i++) {
			if (BButton* button = dynamic_cast<BButton*>(child))
				(signInButton == nullptr ? signInButton : cancelButton) = button;
		}
	}
	ASSERT_NE(cancelButton, nullptr);
	std::vector<BView*> order = {fSignIn->clientControl->TextView(),
		fSignIn->scopesControl->TextView(), signInButton, cancelButton, fSignIn->providerField,
		fSignIn->issuerControl->TextView()};
	for (BView* next : order) {
		Desktop::key("Tab");
		EXPECT_TRUE(FocusIs(fSignIn, next));
	}
	Desktop::key("Escape");
	EXPECT_TRUE(Gone("Sign In"));
	fSignIn = nullptr;
}
