// Ends the test process with a clear message when a test runs past its
// limit, so a hung loop or thread fails the run instead of blocking it.
//
//   TEST(Looper, QuitsOnRequest) {
//       pelk::test::Watchdog watchdog(10s);
//       ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace pelk::test {

class Watchdog {
public:
	explicit Watchdog(std::chrono::milliseconds limit, std::string what = currentTestName())
		: fWhat(std::move(what)),
		  fThread([this, limit] { Guard(limit); })
	{
	}

	~Watchdog()
	{
		{
			std::lock_guard<std::mutex> lock(fMutex);
			fDone = true;
		}
		fWakeUp.notify_one();
		fThread.join();
	}

	Watchdog(const Watchdog&) = delete;
	Watchdog& operator=(const Watchdog&) = delete;

	static std::string currentTestName()
	{
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		if (!info)
			return "the test program";
		return std::string(info->test_suite_name()) + "." + info->name();
	}

private:
	void Guard(std::chrono::milliseconds limit)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		if (fWakeUp.wait_for(lock, limit, [this] { return fDone; }))
			return;
		std::fprintf(stderr, "\nWatchdog: %s did not finish within %.1f s (hung?); aborting.\n",
			fWhat.c_str(), limit.count() / 1000.0);
		std::fflush(stderr);
		std::abort();
	}

	std::string fWhat;
	std::mutex fMutex;
	std::condition_variable fWakeUp;
	bool fDone = false;
	std::thread fThread;
};

}  // namespace pelk::test
