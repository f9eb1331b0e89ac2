// Waiting on a condition in tests: done() is asked every 20 ms until it
// holds or the limit has passed, so a test waits as long as a loaded
// machine needs and no longer.
#pragma once

#include <chrono>
#include <thread>

namespace pelk::test {

template <class Done>
bool
waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
	auto deadline = std::chrono::steady_clock::now() + limit;
	while (!done()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

}  // namespace pelk::test
