// BKeyStore with a keyring daemon that stops answering (SIGSTOP): a call
// gives up after BKeyStore::kTimeout instead of the 50 s of D-Bus time-outs,
// and the store keeps passwords in memory from then on. The watchdog is the
// check that no call hangs.
#include "KeyringTools.h"

#include <KeyStore.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// Well below the 50 s a blocked D-Bus call would take.
constexpr auto kLimit = 20s;

class KeyStoreStallTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(keyringMode(), "unlocked") << "not started by with-keyring.sh";
	}
};

}  // namespace

TEST_F(KeyStoreStallTest, GivesUpOnAStoppedDaemonAfterAStore)
{
	BKeyStore store(kSignature, "Pelk");
	ASSERT_EQ(store.SetPassword("pop.example.org", "bob", "in the keyring"), B_OK);
	ASSERT_TRUE(store.IsPersistent());

	Watchdog watchdog(kLimit);
	StoppedDaemon stopped;
	testing::internal::CaptureStderr();
	EXPECT_EQ(store.SetPassword("pop.example.org", "ann", "in memory"), B_OK);
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_NE(errors.find("did not answer in time"), std::string::npos) << errors;
	EXPECT_FALSE(store.IsPersistent());
	EXPECT_TRUE(store.ShouldWarnUser());

	// From now on without the keyring: no further waits.
	BString password;
	ASSERT_EQ(store.GetPassword("pop.example.org", "ann", &password), B_OK);
	EXPECT_EQ(password, "in memory");
	EXPECT_EQ(store.GetPassword("pop.example.org", "bob", &password), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(store.ShouldWarnUser());
}

TEST_F(KeyStoreStallTest, GivesUpOnAStoppedDaemonAtTheFirstCall)
{
	Watchdog watchdog(kLimit);
	StoppedDaemon stopped;
	BKeyStore store(kSignature, "Pelk");
	testing::internal::CaptureStderr();
	BString password("left over");
	EXPECT_EQ(store.GetPassword("pop.example.org", "bob", &password), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(password.IsEmpty());
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(store.IsPersistent());
	EXPECT_TRUE(store.ShouldWarnUser());
}
