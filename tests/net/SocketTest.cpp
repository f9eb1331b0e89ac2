// The platform's socket names: a resolver that threads can share, and
// closesocket.
#include <Watchdog.h>

#include <socket.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Reads the first address as IPv4, so the entry must not be null and must hold an AF_INET address.
// The returned string is a copy that later lookups cannot change.
std::string
FirstAddress(const hostent* entry)
{
	char text[INET_ADDRSTRLEN] = {};
	inet_ntop(AF_INET, entry->h_addr_list[0], text, sizeof text);
	return text;
}

TEST(Resolver, ResolvesNamesAndDottedAddresses)
{
	hostent* entry = gethostbyname("localhost");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->h_addrtype, AF_INET);
	EXPECT_EQ(FirstAddress(entry), "127.0.0.1");
	// The first entry is checked before this call, since a second lookup in the same thread may
	// overwrite it.
	entry = gethostbyname("127.0.1.42");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(FirstAddress(entry), "127.0.1.42");
}

TEST(Resolver, UnknownHostSetsTheResolverError)
{
	// The .invalid domain is reserved and never resolves.
	EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
	EXPECT_EQ(h_errno, HOST_NOT_FOUND);
	testing::internal::CaptureStderr();
	// With a null prefix, herror prints just the message and a newline.
	herror(NULL);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(hstrerror(HOST_NOT_FOUND)) + "\n");
}

// Each thread keeps its own entry: resolving in one never changes what
// another got.
TEST(Resolver, ThreadsResolveAtTheSameTime)
{
	pelk::test::Watchdog watchdog(60s);
	std::atomic<int> wrong{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 16; t++) {
		threads.emplace_back([t, &wrong] {
			std::string mine = "127.0.2." + std::to_string(t + 1);
			for (int i = 0; i < 500; i++) {
				hostent* entry = gethostbyname(mine.c_str());
				if (entry == nullptr || FirstAddress(entry) != mine)
					wrong++;
			}
		});
	}
	// Joining comes before wrong is read, and a thread still joinable at destruction would end the
	// process.
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(wrong, 0);
}

TEST(Sockets, CloseSocketCloses)
{
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(fd, 0);
	EXPECT_EQ(closesocket(fd), 0);
	// F_GETFD fails on a closed descriptor; nothing may open another in between, as it could reuse
	// the number.
	EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

}  // namespace
