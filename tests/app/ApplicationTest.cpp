/*
 * Tests BApplication with real loops and threads. In most tests the application's loop runs in a
 * second thread while the test thread sends messages and uses the MessageLog to wait until they
 * have been handled. TestApp and FakeWindow write to that log and count how often they are asked
 * to quit; the counters are atomic because several threads touch them. A test that starts the loop
 * must bring it to an end and join the thread before the application goes out of scope.
 */
#include <Application.h>
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>

#include "AppSocket.h"
#include "MessageLog.h"
#include "TempDir.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;

namespace {

const uint32 kMark = 'MARK';

class TestApp : public BApplication {
public:
	TestApp(const char* signature, MessageLog& log) : BApplication(signature), fLog(log) {}

	std::atomic<int> asked{0};
	std::atomic<int> pulses{0};
	// Set it before Run(). With 0 no pulse ever matches, since the count is raised before it is
	// compared.
	int quitAfterPulses = 0;
	// Not atomic: filled in the loop's thread, so read it only after that thread has been joined.
	std::vector<std::string> refs;

	void ReadyToRun() override
	{
		// ReadyToRun gets no message, so one is made up to let tests wait for this moment in the
		// log.
		BMessage note(B_READY_TO_RUN);
		fLog.Add("app", this, &note);
	}
	void RefsReceived(BMessage* message) override
	{
		entry_ref ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
			refs.push_back(ref.path());
		fLog.Add("app", this, message);
	}
	void MessageReceived(BMessage* message) override { fLog.Add("app", this, message); }
	bool QuitRequested() override
	{
		asked++;
		return BApplication::QuitRequested();
	}
	void Pulse() override
	{
		// Equality, not >=, so the quit request is posted once even if more pulses come before it
		// is handled.
		if (++pulses == quitAfterPulses)
			PostMessage(B_QUIT_REQUESTED);
	}

private:
	MessageLog& fLog;
};

// A looper registered as a window of the application. The application only
// keeps the window pointer to hand it back (WindowAt), so the looper stands
// in for a BWindow here.
class FakeWindow : public LoggingLooper {
public:
	// Needs an existing application, since it registers with be_app. Create it with new and do not
	// delete it: quitting the looper destroys it, and the tests see that through the deleted flag.
	FakeWindow(const char* name, MessageLog& log, std::atomic<bool>* deleted, bool agree,
		bool postsQuit = false)
		: LoggingLooper(name, log, deleted),
		  agree(agree),
		  postsQuit(postsQuit)
	{
		// Registered before Run(), so the application already knows the window when its thread
		// starts handling messages.
		be_app->_AddWindow(AsWindow(), this);
		Run();
	}
	~FakeWindow() override { be_app->_RemoveWindow(AsWindow()); }

	// Only an identity to compare: the object is no BWindow, so the result must not be used as
	// one.
	BWindow* AsWindow() { return reinterpret_cast<BWindow*>(this); }

	// Atomic because tests change the answer while the window's thread is running.
	std::atomic<bool> agree;
	bool postsQuit;
	std::atomic<int> asked{0};
	Latch lockingApp;

	bool QuitRequested() override
	{
		asked++;
		// As the main window does: hand the request on, then answer.
		if (postsQuit)
			be_app->PostMessage(B_QUIT_REQUESTED);
		return agree;
	}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'LKAP') {
			// Opened before the Lock() that may block, so whoever waits on the latch knows that
			// this thread has reached that point. The message is logged only afterwards, so its
			// entry shows that the thread got past the lock.
			lockingApp.Open();
			be_app->Lock();
			be_app->Unlock();
		}
		LoggingLooper::MessageReceived(message);
	}
};

class Application : public testing::Test {
protected:
	// Runs before the test body, so the variable is set by the time the application is
	// constructed.
	void SetUp() override { setenv("XDG_RUNTIME_DIR", fRuntime.str().c_str(), 1); }

	// Includes the test's name, so that no two tests here share a signature.
	std::string Signature() const
	{
		return std::string("application/x-vnd.pelk-test-")
			+ testing::UnitTest::GetInstance()->current_test_info()->name();
	}

	pelk::test::TempDir fRuntime{"pelk-app-test"};
	pelk::test::Watchdog fWatchdog{60s};
};

TEST_F(Application, ReadyToRunComesFirstThenRefsThenQuit)
{
	MessageLog log;
	TestApp app(Signature().c_str(), log);
	ASSERT_EQ(app.InitCheck(), B_OK);
	EXPECT_EQ(be_app, &app);
	EXPECT_TRUE(app.IsLaunching());
	std::thread running([&] { app.Run(); });

	BMessage refs(B_REFS_RECEIVED);
	entry_ref first("/tmp/first.wav"), second("/tmp/second.wav");
	refs.AddRef("refs", &first);
	refs.AddRef("refs", &second);
	// May be sent before the loop has started; ReadyToRun must still come first in the log.
	ASSERT_EQ(be_app_messenger.SendMessage(&refs), B_OK);
	std::vector<LogEntry> entries = log.WaitFor(B_REFS_RECEIVED);
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].what, uint32(B_READY_TO_RUN));
	EXPECT_TRUE(entries[1].locked);

	ASSERT_EQ(app.PostMessage(B_QUIT_REQUESTED), B_OK);
	running.join();
	EXPECT_FALSE(app.IsLaunching());
	EXPECT_EQ(app.asked, 1);
	EXPECT_EQ(app.refs, (std::vector<std::string>{"/tmp/first.wav", "/tmp/second.wav"}));
	// The loop has ended, so posting fails although the object still exists.
	EXPECT_EQ(app.PostMessage(kMark), B_BAD_PORT_ID);
}

TEST_F(Application, QuitRequestedAsksTheWindowsInTurn)
{
	// In the second case the first window agrees and is gone, the second refuses, and the third is
	// therefore never asked.
	const struct {
		const char* name;
		std::vector<bool> answers;
		bool quits;
		std::vector<int> asked;  // per window
	} cases[] = {
		{"all agree", {true, true}, true, {1, 1}},
		{"the second refuses", {true, false, true}, false, {1, 1, 0}},
		{"no windows", {}, true, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		MessageLog log;
		TestApp app(Signature().c_str(), log);
		std::vector<FakeWindow*> windows;
		// Each flag is allocated separately because the windows keep its address; growing the
		// vector moves only the pointers.
		std::vector<std::unique_ptr<std::atomic<bool>>> deleted;
		for (bool answer : c.answers) {
			deleted.push_back(std::make_unique<std::atomic<bool>>(false));
			windows.push_back(new FakeWindow("window", log, deleted.back().get(), answer));
		}
		EXPECT_EQ(app.CountWindows(), (int32)windows.size());
		std::thread running([&] { app.Run(); });
		app.PostMessage(B_QUIT_REQUESTED);
		// Queued behind the quit request, so its log entry means that the request was handled and
		// refused.
		app.PostMessage(kMark);
		if (!c.quits) {
			log.WaitFor(kMark);
			for (size_t i = 0; i < windows.size(); i++) {
				EXPECT_EQ(*deleted[i], c.asked[i] == 1 && c.answers[i]) << "window " << i;
				// A deleted window's pointer dangles, so its counter is read only while it lives.
				if (!*deleted[i]) {
					EXPECT_EQ(windows[i]->asked, c.asked[i]) << "window " << i;
				}
			}
			// The first window has gone, so the one that refused has moved up to index 0.
			EXPECT_EQ(app.WindowAt(0), windows[1]->AsWindow());
			windows[1]->agree = true;
			app.PostMessage(B_QUIT_REQUESTED);
		}
		running.join();
		for (size_t i = 0; i < windows.size(); i++)
			EXPECT_TRUE(*deleted[i]) << "window " << i;
		EXPECT_EQ(app.CountWindows(), 0);
		EXPECT_EQ(app.WindowAt(0), nullptr);
	}
}

TEST_F(Application, QuitRequestsWhileQuittingHaveNoEffect)
{
	MessageLog log;
	TestApp app(Signature().c_str(), log);
	std::atomic<bool> deleted{false};
	// Like the main window: posts a quit request when asked, but refuses
	// the first time.
	auto* window = new FakeWindow("main", log, &deleted, false, true);
	std::thread running([&] { app.Run(); });
	app.PostMessage(B_QUIT_REQUESTED);
	log.WaitFor(B_READY_TO_RUN);
	window->PostMessage(kMark);
	log.WaitFor(kMark);  // the window has answered once
	// The window posted its own quit request before it answered, so this message queues behind
	// that one. Once it is logged, asked still being 1 shows that the window's request started no
	// second round.
	app.PostMessage('APPM');
	log.WaitFor('APPM');
	EXPECT_EQ(app.asked, 1);
	EXPECT_EQ(window->asked, 1);

	window->agree = true;
	app.PostMessage(B_QUIT_REQUESTED);
	running.join();
	EXPECT_EQ(app.asked, 2);
	EXPECT_TRUE(deleted);
}

// Logout, shutdown and Ctrl-C reach QuitRequested through the loop, in the
// application's own thread; after the application the defaults are back.
TEST_F(Application, QuitSignalsAskToQuit)
{
	for (int number : {SIGTERM, SIGHUP, SIGINT}) {
		SCOPED_TRACE(strsignal(number));
		MessageLog log;
		std::atomic<std::thread::id> askedIn{};
		struct SignalApp : TestApp {
			using TestApp::TestApp;
			std::atomic<std::thread::id>* askedIn = nullptr;
			bool QuitRequested() override
			{
				*askedIn = std::this_thread::get_id();
				return TestApp::QuitRequested();
			}
		};
		std::thread::id running_id;
		{
			SignalApp app(Signature().c_str(), log);
			app.askedIn = &askedIn;
			std::thread running([&] { app.Run(); });
			// Saved before join(), after which get_id() no longer names the thread.
			running_id = running.get_id();
			// Makes sure the loop is up before the signal comes; under the default action the
			// signal would end the whole test program.
			log.WaitFor(B_READY_TO_RUN);
			kill(getpid(), number);
			running.join();
			EXPECT_EQ(app.asked, 1);
		}
		EXPECT_EQ(askedIn.load(), running_id);
		struct sigaction now = {};
		// With NULL as the new action this only reads the current one. The inner block has ended,
		// so the application is already destroyed.
		sigaction(number, NULL, &now);
		EXPECT_EQ(now.sa_handler, SIG_DFL);
	}
}

TEST_F(Application, QuitFromAnotherThreadEndsRun)
{
	MessageLog log;
	TestApp app(Signature().c_str(), log);
	std::thread running([&] { app.Run(); });
	log.WaitFor(B_READY_TO_RUN);
	// Quit() is called with the application locked. It ends the loop without asking, hence asked
	// stays 0 below.
	ASSERT_TRUE(app.Lock());
	app.Quit();
	app.Unlock();
	running.join();
	EXPECT_EQ(app.asked, 0);
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST_F(Application, WindowWaitingForTheApplicationLockStillQuits)
{
	class LockingApp : public TestApp {
	public:
		using TestApp::TestApp;
		FakeWindow* window = NULL;
		// Waits for the latch so that the window is at the application's lock before it is asked.
		// If the application held on to its lock while waiting for the answer, the two threads
		// would block each other for good.
		bool QuitRequested() override
		{
			// The window's thread now waits for the lock this thread holds.
			window->PostMessage('LKAP');
			window->lockingApp.Wait();
			return TestApp::QuitRequested();
		}
	};
	MessageLog log;
	LockingApp app(Signature().c_str(), log);
	std::atomic<bool> deleted{false};
	app.window = new FakeWindow("window", log, &deleted, true);
	std::thread running([&] { app.Run(); });
	app.PostMessage(B_QUIT_REQUESTED);
	running.join();
	EXPECT_TRUE(deleted);
	// The two entries are B_READY_TO_RUN and 'LKAP'.
	EXPECT_EQ(log.WaitFor('LKAP').size(), 2u);
}

TEST_F(Application, PulsesAtTheRateSet)
{
	MessageLog log;
	TestApp app(Signature().c_str(), log);
	app.quitAfterPulses = 3;
	app.SetPulseRate(2000);
	std::thread running([&] { app.Run(); });
	running.join();
	// More pulses can arrive between the third one and the handling of its quit request.
	EXPECT_GE(app.pulses, 3);
}

TEST_F(Application, WindowListFromAnyThread)
{
	MessageLog log;
	// Outlives the application, which quits the windows still open.
	std::vector<std::unique_ptr<std::atomic<bool>>> deleted;
	TestApp app(Signature().c_str(), log);
	std::atomic<bool> done{false};
	// Reads the list without a lock while windows come and go in the test thread.
	std::thread reader([&] {
		while (!done) {
			app.CountWindows();
			app.WindowAt(0);
		}
	});
	for (int i = 0; i < 20; i++) {
		deleted.push_back(std::make_unique<std::atomic<bool>>(false));
		auto* window = new FakeWindow("window", log, deleted.back().get(), true);
		if (i % 2 == 0) {
			ASSERT_TRUE(window->Lock());
			window->Quit();
		}
	}
	done = true;
	reader.join();
	// The windows with an even i have quit, 10 of the 20. The exact count also requires that a
	// window is off the list once its Quit() returns.
	EXPECT_EQ(app.CountWindows(), 10);
}

TEST_F(Application, MessagesFromOutsideArriveAsRemote)
{
	MessageLog log;
	TestApp app(Signature().c_str(), log);
	std::thread running([&] { app.Run(); });

	BMessenger local(Signature().c_str());
	EXPECT_TRUE(local.IsTargetLocal());
	BMessage first('LOCL');
	ASSERT_EQ(local.SendMessage(&first), B_OK);
	// Through the socket, as another process sends.
	BMessage second('RMOT');
	second.AddInt32("sequence", 7);
	// Goes by the socket even within one process, so the message counts as remote, unlike the one
	// sent through the messenger.
	ASSERT_EQ(AppSocket::Send(Signature().c_str(), second), B_OK);
	std::vector<LogEntry> entries = log.WaitFor('RMOT');
	// B_READY_TO_RUN, 'LOCL' and 'RMOT', in that order.
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[1].what, uint32('LOCL'));
	EXPECT_FALSE(entries[1].remote);
	EXPECT_TRUE(entries[2].remote);
	EXPECT_EQ(entries[2].sequence, 7);

	app.PostMessage(B_QUIT_REQUESTED);
	running.join();
}

}  // namespace
