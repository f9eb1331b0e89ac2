// The loopback redirect listener against real HTTP requests (curl): the
// one good request, a wrong state, another path, the provider's error, a
// second request, the time limit and a cancel.
#include <Command.h>
#include <RedirectListener.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// The result of RedirectListener::Wait with both its output strings, so that one future can bring
// everything back from the waiting thread.
struct Outcome {
	bool ok = false;
	std::string code;
	std::string error;
};

class RedirectListenerTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string error;
		ASSERT_TRUE(fListener.Open(&error)) << error;
	}

	// Waits on a second thread, since Browse blocks the test's own until curl is done. The timeout
	// is in microseconds, so the default is 30 s. The future's destructor waits for the task,
	// which keeps fListener in use only while the fixture lives.
	std::future<Outcome> Wait(bigtime_t timeout = 30000000)
	{
		return std::async(std::launch::async, [this, timeout] {
			Outcome outcome;
			outcome.ok = fListener.Wait("s-42", timeout, fCancel, &outcome.code, &outcome.error);
			return outcome;
		});
	}

	// curl's exit status; the page it got goes to PAGE.
	int Browse(const std::string& pathAndQuery, std::string* page = nullptr)
	{
		std::string url = fListener.RedirectUri();
		url.pop_back();
		CommandResult result = runCommand({"curl", "-sS", "--max-time", "10", url + pathAndQuery});
		if (page)
			*page = result.output;
		return result.status;
	}

	Watchdog fWatchdog{60s};
	RedirectListener fListener;
	// Atomic because the test sets it while the waiting thread reads it.
	std::atomic<bool> fCancel{false};
};

}  // namespace

TEST_F(RedirectListenerTest, RedirectUriIsOnLoopbackWithAPortOfTheSystems)
{
	std::string uri = fListener.RedirectUri();
	ASSERT_EQ(uri.rfind("http://127.0.0.1:", 0), 0u) << uri;
	// The prefix checked above is 17 characters long, so the port starts at index 17; stoi stops
	// at the closing slash.
	EXPECT_GT(std::stoi(uri.substr(17)), 0);
	EXPECT_EQ(uri.back(), '/');
}

TEST_F(RedirectListenerTest, TakesTheCodeThenListensNoMore)
{
	std::future<Outcome> outcome = Wait();
	std::string page;
	// The state matches the "s-42" that Wait was given, and the code is sent encoded: c%2F1 must
	// come out as c/1.
	EXPECT_EQ(Browse("/?code=c%2F1&state=s-42", &page), 0);
	Outcome got = outcome.get();
	EXPECT_TRUE(got.ok) << got.error;
	EXPECT_EQ(got.code, "c/1");
	EXPECT_NE(page.find("Signed in"), std::string::npos) << page;
	// A second request finds nothing listening (curl: cannot connect).
	EXPECT_EQ(Browse("/?code=again&state=s-42"), 7);
}

TEST_F(RedirectListenerTest, RefusesWhatIsNotThisSignInsAnswer)
{
	// When the provider sends a description, its decoded text is expected in the error; with error
	// alone, the bare code is.
	struct {
		const char* request;
		const char* error;
	} cases[] = {
		{"/?code=c1&state=other", "state differs"},
		{"/?code=c1", "state differs"},
		{"/callback?code=c1&state=s-42", "another address (/callback)"},
		{"/?state=s-42", "no authorization code"},
		{"/?error=access_denied&error_description=The+user+said+no&state=s-42", "The user said no"},
		{"/?error=access_denied&state=s-42", "access_denied"},
	};
	for (const auto& c : cases) {
		// A new listener for each case, because a refused request ends the wait just as a good one
		// does.
		RedirectListener listener;
		std::string error;
		ASSERT_TRUE(listener.Open(&error));
		std::future<Outcome> outcome = std::async(std::launch::async, [&] {
			Outcome o;
			o.ok = listener.Wait("s-42", 30000000, fCancel, &o.code, &o.error);
			return o;
		});
		std::string url = listener.RedirectUri();
		url.pop_back();
		CommandResult browsed = runCommand({"curl", "-sS", "--max-time", "10", url + c.request});
		Outcome got = outcome.get();
		EXPECT_FALSE(got.ok) << c.request;
		EXPECT_NE(got.error.find(c.error), std::string::npos) << c.request << ": " << got.error;
		// The browser is answered on a refusal too, so the user sees a page and not a broken
		// connection.
		EXPECT_NE(browsed.output.find("could not sign in"), std::string::npos) << browsed.output;
	}
}

TEST_F(RedirectListenerTest, TimeLimit)
{
	// 300000 microseconds are 0.3 s, and no request is made in that time. The late one below must
	// find the port closed.
	Outcome got = Wait(300000).get();
	EXPECT_FALSE(got.ok);
	EXPECT_NE(got.error.find("did not come back"), std::string::npos) << got.error;
	EXPECT_EQ(Browse("/?code=late&state=s-42"), 7);
}

TEST_F(RedirectListenerTest, CancelEndsTheWait)
{
	std::future<Outcome> outcome = Wait();
	// Gives the other thread time to get into Wait, so that the flag interrupts a wait in
	// progress.
	std::this_thread::sleep_for(200ms);
	fCancel = true;
	// 5 s is well below the 30 s limit, so an end in this time comes from the flag.
	ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
	Outcome got = outcome.get();
	EXPECT_FALSE(got.ok);
	EXPECT_NE(got.error.find("cancelled"), std::string::npos) << got.error;
}

TEST_F(RedirectListenerTest, PeerThatSendsNothingIsNoBrowser)
{
	std::future<Outcome> outcome = Wait();
	// A connection that stays open and never sends its request line: the
	// listener gives up on it after a few seconds, long before it closes.
	std::string uri = fListener.RedirectUri();
	std::string port = uri.substr(17, uri.size() - 18);
	// bash opens the connection as descriptor 3 and then turns into sleep, which inherits it. The
	// process keeps its pid, so the kill below ends the very one that holds the connection. $0 is
	// the port, the first argument after the script.
	pid_t peer = spawnCommand({"bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/$0; exec sleep 60", port});
	// 15 s is less than both the wait's own 30 s and the peer's 60 s, so only giving up on the
	// silent peer can end it in time.
	EXPECT_EQ(outcome.wait_for(15s), std::future_status::ready);
	kill(peer, SIGKILL);
	waitCommand(peer);
	Outcome got = outcome.get();
	EXPECT_FALSE(got.ok);
	EXPECT_NE(got.error.find("no complete request"), std::string::npos) << got.error;
}
