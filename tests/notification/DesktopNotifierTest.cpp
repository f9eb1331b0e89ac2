// The notification kit against a real service: dunst on the test's private
// session bus (tests/fixtures/with-dunst.sh), and against a bus on which no
// service runs, no bus at all, and a stand-in service of the test's own
// (PELK_NOTIFY_MODE says which).
#include "StandInService.h"

#include <BusMonitor.h>
#include <Dunst.h>
#include <Watchdog.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <LayerDesktopNotifier.h>

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using pelk::test::BusMonitor;
using pelk::test::Dunst;

namespace {

const bigtime_t kWait = 20000000;  // generous: never a timing assertion

std::string
Mode()
{
	const char* mode = std::getenv("PELK_NOTIFY_MODE");
	return mode != nullptr ? mode : "";
}

// Keeps the "pelk:mailbox" of every message it receives, and its
// activation token ("-" for none).
class ActionLooper : public BLooper {
public:
	ActionLooper() : BLooper("actions") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		fReceived.push_back(message->FindInt32("pelk:mailbox"));
		const char* token = NULL;
		bool given =
			message->FindString(LayerDesktopNotifier::kActivationTokenField, &token) == B_OK;
		fTokens.push_back(given ? token : "-");
		fArrived.notify_all();
	}

	// The tokens received so far, once there are at least count.
	std::vector<std::string> Tokens(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fArrived.wait_for(lock, 20s, [&] { return fTokens.size() >= count; });
		return fTokens;
	}

	// The mailboxes received so far, once there are at least count.
	std::vector<int32> Wait(size_t count)
	{
		std::unique_lock<std::mutex> lock(fLock);
		fArrived.wait_for(lock, 20s, [&] { return fReceived.size() >= count; });
		return fReceived;
	}

private:
	std::mutex fLock;
	std::condition_variable fArrived;
	std::vector<int32> fReceived;
	std::vector<std::string> fTokens;
};

struct RunningLooper {
	ActionLooper* looper = new ActionLooper;
	RunningLooper() { looper->Run(); }
	~RunningLooper()
	{
		if (looper->Lock())
			looper->Quit();
	}
};

BMessage
OpenMessage(int32 mailbox)
{
	BMessage open('NtOp');
	open.AddInt32("pelk:mailbox", mailbox);
	return open;
}

TEST(LayerDesktopNotifier, OneNotificationPerTagReplacedAndItsActionReachesTheTarget)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	ASSERT_TRUE(Dunst::serviceRunning());
	RunningLooper actions;
	LayerDesktopNotifier notifier("Pelk", "pelk");
	BMessage first = OpenMessage(7);
	notifier.Show(7, "2 new messages", "pop.example.org: 12 in all", "Open",
		BMessenger(actions.looper), &first);
	ASSERT_TRUE(notifier.Sync(kWait));
	EXPECT_EQ(Dunst::displayed(), 1);

	// The same mailbox again: the notification is replaced, not added.
	notifier.Show(7, "1 new message", "pop.example.org: 13 in all", "Open",
		BMessenger(actions.looper), &first);
	ASSERT_TRUE(notifier.Sync(kWait));
	EXPECT_EQ(Dunst::displayed(), 1);

	// Another mailbox has one of its own, here without an action.
	notifier.Show(8, "3 new messages", "imap.example.org: 3 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	EXPECT_EQ(Dunst::displayed(), 2);

	// "Open" of the oldest shown, mailbox 7's: its message, once.
	Dunst::invokeAction();
	EXPECT_EQ(actions.looper->Wait(1), std::vector<int32>{7});

	ASSERT_TRUE(Dunst::serviceRunning()) << "dunst ended during the test";
	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();
	ASSERT_EQ(shown.size(), 2u);
	std::vector<std::string> summaries{shown[0].summary, shown[1].summary};
	std::sort(summaries.begin(), summaries.end());
	EXPECT_EQ(summaries, (std::vector<std::string>{"1 new message", "3 new messages"}));
	for (const Dunst::Shown& one : shown) {
		EXPECT_EQ(one.appName, "Pelk");
		EXPECT_NE(one.body.find(": "), std::string::npos);
		EXPECT_EQ(one.iconPath.substr(one.iconPath.rfind('/') + 1), "pelk.png") << one.iconPath;
	}
}

// Another peer on the bus sends ActionInvoked for every id a notification
// may have, as dunst would: none of them reaches the target, and the real
// "Open" afterwards does, once.
TEST(LayerDesktopNotifier, AnActionForgedByAnotherPeerIsIgnored)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	RunningLooper actions;
	LayerDesktopNotifier notifier("Pelk", "pelk");
	BMessage open = OpenMessage(5);
	notifier.Show(5, "1 new message", "pop.example.org: 1 in all", "Open",
		BMessenger(actions.looper), &open);
	ASSERT_TRUE(notifier.Sync(kWait));

	GError* error = nullptr;
	GDBusConnection* forger =
		g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
			(GDBusConnectionFlags)(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
				| G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
			nullptr, nullptr, &error);
	ASSERT_NE(forger, nullptr) << error->message;
	for (guint32 id = 1; id <= 100; id++)
		g_dbus_connection_emit_signal(forger, nullptr, "/org/freedesktop/Notifications",
			"org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", id, "default"),
			nullptr);
	ASSERT_TRUE(g_dbus_connection_flush_sync(forger, nullptr, nullptr));
	g_object_unref(forger);

	Dunst::invokeAction();
	EXPECT_EQ(actions.looper->Wait(1), std::vector<int32>{5});
	std::this_thread::sleep_for(200ms);
	EXPECT_EQ(actions.looper->Wait(1), std::vector<int32>{5}) << "a forged action arrived late";
	Dunst::closeAndRead();
}

// What the service is given is valid UTF-8, and a body that looks like
// markup shows as written.
TEST(LayerDesktopNotifier, TextReachesTheServiceAsPlainValidText)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(3, "1 new <b>message</b> \xff", "a&b <i>x</i> \xc3(: 1 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown[0].summary, "1 new <b>message</b> \xef\xbf\xbd");
	EXPECT_EQ(shown[0].body, "a&amp;b &lt;i&gt;x&lt;/i&gt; \xef\xbf\xbd(: 1 in all");
}

TEST(LayerDesktopNotifier, ATagShownAfterItsNotificationClosedGetsANewOne)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(1, "1 new message", "a.example.org: 1 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	Dunst::closeAndRead();
	notifier.Show(1, "2 new messages", "a.example.org: 3 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	EXPECT_EQ(Dunst::displayed(), 1);
	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown[0].summary, "2 new messages");
}

TEST(LayerDesktopNotifier, ClosingATagWithdrawsItsNotificationAndNoOther)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(1, "withdrawn", "a.example.org: 1 in all");
	notifier.Show(2, "kept", "b.example.org: 2 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	ASSERT_EQ(Dunst::displayed(), 2);

	notifier.Close(1);
	notifier.Close(9);  // never shown: nothing to withdraw
	ASSERT_TRUE(notifier.Sync(kWait));
	EXPECT_EQ(Dunst::displayed(), 1);
	// What was withdrawn is in the history of closed ones; the other is not.
	std::string history = pelk::test::runChecked({"dunstctl", "history"});
	EXPECT_NE(history.find("\"withdrawn\""), std::string::npos) << history;
	EXPECT_EQ(history.find("\"kept\""), std::string::npos) << history;

	// Closing it again finds nothing; a new one under the tag shows.
	notifier.Close(1);
	notifier.Show(1, "3 new messages", "a.example.org: 3 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	EXPECT_EQ(Dunst::displayed(), 2);
	ASSERT_TRUE(Dunst::serviceRunning()) << "dunst ended during the test";
	Dunst::closeAndRead();
}

// The hints as dunst receives them on the bus: dbus-monitor prints each
// entry of Notify's hints as a "dict entry" of a string and a variant.
TEST(LayerDesktopNotifier, HintsReachTheServiceAndSuppressSoundOnlyWhenAsked)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	BusMonitor monitor("type='method_call',interface='org.freedesktop.Notifications',"
					   "member='Notify'");
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(1, "own sound", "a.example.org: 1 in all", NULL, BMessenger(), NULL,
		{"email.arrived", "pelk", true});
	notifier.Show(2, "no sound", "b.example.org: 1 in all", NULL, BMessenger(), NULL,
		{"email.arrived", "pelk", false});
	ASSERT_TRUE(notifier.Sync(kWait));
	// Its lines joined, each run of blanks one space.
	std::string seen;
	for (char c : monitor.waitFor("string \"no sound\""))
		if (!std::isspace((unsigned char)c) || (!seen.empty() && seen.back() != ' '))
			seen += std::isspace((unsigned char)c) ? ' ' : c;
	size_t second = seen.find("string \"no sound\"");
	std::string first = seen.substr(0, second), rest = seen.substr(second);
	auto hint = [](const std::string& name, const std::string& value) {
		return "string \"" + name + "\" variant " + value;
	};
	for (const std::string& call : {first, rest}) {
		EXPECT_NE(call.find(hint("category", "string \"email.arrived\"")), std::string::npos)
			<< call;
		EXPECT_NE(call.find(hint("desktop-entry", "string \"pelk\"")), std::string::npos) << call;
	}
	EXPECT_NE(first.find(hint("suppress-sound", "boolean true")), std::string::npos) << first;
	EXPECT_EQ(rest.find("suppress-sound"), std::string::npos) << rest;

	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();  // newest first
	ASSERT_GE(shown.size(), 2u);
	for (const Dunst::Shown& one : {shown[0], shown[1]})
		EXPECT_EQ(one.category, "email.arrived") << one.summary;
}

// The stand-in service sends ActivationToken before ActionInvoked: the
// token goes with that action's message, once; a token sent by another
// peer is never taken.
TEST(LayerDesktopNotifier, TheServicesActivationTokenGoesWithTheActionOnce)
{
	if (Mode() != "stand-in")
		GTEST_SKIP() << "runs with the stand-in service only";
	pelk::test::Watchdog watchdog(60s);
	StandInService service;
	RunningLooper actions;
	LayerDesktopNotifier notifier("Pelk", "pelk");
	BMessage open = OpenMessage(4);
	notifier.Show(4, "1 new message", "a.example.org: 1 in all", "Open", BMessenger(actions.looper),
		&open);
	ASSERT_TRUE(notifier.Sync(kWait));
	StandInService::Notified shown = service.Shown(1).at(0);

	service.Invoke(shown, "token-of-the-service");
	EXPECT_EQ(actions.looper->Tokens(1), std::vector<std::string>{"token-of-the-service"});
	service.Invoke(shown, "");
	EXPECT_EQ(actions.looper->Tokens(2), (std::vector<std::string>{"token-of-the-service", "-"}));

	// Another peer's token, routed by the bus before the service's action
	// (the bus answers the forger's call only after it passed its signal on).
	GDBusConnection* forger = StandInService::Connect();
	StandInService::Emit(forger, shown, "ActivationToken", "forged-token");
	GVariant* id = g_dbus_connection_call_sync(forger, "org.freedesktop.DBus",
		"/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr, nullptr,
		G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
	ASSERT_NE(id, nullptr);
	g_variant_unref(id);
	g_object_unref(forger);
	service.Invoke(shown, "");
	EXPECT_EQ(actions.looper->Tokens(3),
		(std::vector<std::string>{"token-of-the-service", "-", "-"}));
}

// Close() reaches the service as CloseNotification of the id it gave,
// once: a second close, or one of a tag never shown, sends nothing.
TEST(LayerDesktopNotifier, CloseSendsTheServiceTheIdOfTheTagOnce)
{
	if (Mode() != "stand-in")
		GTEST_SKIP() << "runs with the stand-in service only";
	pelk::test::Watchdog watchdog(60s);
	StandInService service;
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(1, "one", "a.example.org: 1 in all");
	notifier.Show(2, "two", "b.example.org: 1 in all");
	notifier.Close(2);
	notifier.Close(2);
	notifier.Close(3);
	notifier.Close(1);
	ASSERT_TRUE(notifier.Sync(kWait));
	std::vector<StandInService::Notified> shown = service.Shown(2);
	ASSERT_EQ(shown.size(), 2u);
	EXPECT_EQ(service.Closed(2), (std::vector<guint32>{shown[1].id, shown[0].id}));
}

// No service, or no bus: every notification is given up, nothing waits
// for good, and the notifier ends cleanly.
TEST(LayerDesktopNotifier, WithoutAServiceNothingIsShownAndNothingWaits)
{
	if (Mode() != "no-daemon" && Mode() != "no-bus")
		GTEST_SKIP() << "runs without a service only";
	pelk::test::Watchdog watchdog(60s);
	RunningLooper actions;
	{
		LayerDesktopNotifier notifier("Pelk", "pelk");
		for (uint32 tag = 1; tag <= 3; tag++) {
			BMessage open = OpenMessage((int32)tag);
			notifier.Show(tag, "1 new message", "x.example.org: 1 in all", "Open",
				BMessenger(actions.looper), &open);
		}
		EXPECT_TRUE(notifier.Sync(kWait));
		// A later one is tried afresh, and given up as well.
		notifier.Show(4, "1 new message", "y.example.org: 1 in all");
		EXPECT_TRUE(notifier.Sync(kWait));
	}
	if (Mode() == "no-daemon") {
		EXPECT_FALSE(Dunst::serviceRunning());
	}
}

// Showing hands over at once, also while the service is stopped: the
// caller never waits on the bus.
TEST(LayerDesktopNotifier, ShowingWhileTheServiceIsFrozenReturnsAndIsGivenUpInTime)
{
	if (Mode() != "dunst")
		GTEST_SKIP() << "runs with dunst only";
	pelk::test::Watchdog watchdog(60s);
	LayerDesktopNotifier notifier("Pelk", "pelk");
	notifier.Show(1, "1 new message", "a.example.org: 1 in all");
	ASSERT_TRUE(notifier.Sync(kWait));
	const char* dunst = std::getenv("PELK_DUNST_PID");
	ASSERT_NE(dunst, nullptr);
	ASSERT_EQ(kill(std::atoi(dunst), SIGSTOP), 0);
	notifier.Show(1, "2 new messages", "a.example.org: 2 in all");
	bool done = notifier.Sync(kWait);
	kill(std::atoi(dunst), SIGCONT);
	EXPECT_TRUE(done) << "a call to a frozen service was not given up";
}

}  // namespace
