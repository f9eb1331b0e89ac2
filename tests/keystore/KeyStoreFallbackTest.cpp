// BKeyStore where the keyring cannot be used: run once per failure mode of
// tests/fixtures/with-keyring.sh (no bus, no daemon, no collection, locked).
// Every call must return (the watchdog catches a hang), and passwords must
// live in memory only.
#include "KeyringTools.h"

#include <KeyStore.h>
#include <Watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

// The umlauts and quotes also show that the in-memory store gives the bytes back unchanged.
const char* const kCanary = "fallback-canary-Grüße-\"quoted\"";

size_t
countOf(const std::string& text, const std::string& part)
{
	size_t count = 0;
	// The search moves on by one character, not by the length of the part, so overlapping matches
	// count too: "aa" is found twice in "aaa".
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

class KeyStoreFallbackTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string mode = keyringMode();
		// A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs against a
		// working keyring by mistake.
		ASSERT_TRUE(
			mode == "no-bus" || mode == "no-daemon" || mode == "no-collection" || mode == "locked")
			<< "not started by with-keyring.sh with a failure mode: '" << mode << "'";
	}

	// GoogleTest builds a new fixture for each test, so each one gets its own 60 seconds, SetUp
	// included.
	Watchdog fWatchdog{60s};
};

}  // namespace

TEST_F(KeyStoreFallbackTest, KeepsPasswordsInMemoryAndWarnsOnce)
{
	BKeyStore store(kSignature, "Pelk");
	testing::internal::CaptureStderr();

	// The old content shows that a failed lookup empties the string instead of leaving it alone.
	BString password("left over");
	EXPECT_EQ(store.GetPassword("pop.example.org", "bob", &password), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(password.IsEmpty());
	EXPECT_FALSE(store.IsPersistent());

	// Storing succeeds even though nothing is persistent; IsPersistent is how a caller learns the
	// difference.
	EXPECT_EQ(store.SetPassword("pop.example.org", "bob", kCanary), B_OK);
	EXPECT_EQ(store.SetPassword("pop.example.org", "ann", "ann's"), B_OK);
	ASSERT_EQ(store.GetPassword("pop.example.org", "bob", &password), B_OK);
	EXPECT_EQ(password, kCanary);
	ASSERT_EQ(store.GetPassword("pop.example.org", "ann", &password), B_OK);
	EXPECT_EQ(password, "ann's");

	EXPECT_EQ(store.SetPassword("pop.example.org", "ann", "replaced"), B_OK);
	ASSERT_EQ(store.GetPassword("pop.example.org", "ann", &password), B_OK);
	EXPECT_EQ(password, "replaced");
	EXPECT_EQ(store.RemovePassword("pop.example.org", "ann"), B_OK);
	EXPECT_EQ(store.GetPassword("pop.example.org", "ann", &password), B_ENTRY_NOT_FOUND);
	// An empty password deletes the entry, so the next lookup finds nothing rather than an empty
	// string.
	EXPECT_EQ(store.SetPassword("pop.example.org", "bob", ""), B_OK);
	EXPECT_EQ(store.GetPassword("pop.example.org", "bob", &password), B_ENTRY_NOT_FOUND);

	std::string errors = testing::internal::GetCapturedStderr();
	// One message covers the whole run of calls above, not one per call.
	EXPECT_EQ(countOf(errors, "cannot use the keyring"), 1u) << errors;
	EXPECT_EQ(countOf(errors, kCanary), 0u) << errors;

	// ShouldWarnUser answers true once and then false, so the order of these two lines matters.
	EXPECT_TRUE(store.ShouldWarnUser());
	EXPECT_FALSE(store.ShouldWarnUser());
	EXPECT_FALSE(store.IsPersistent());
	EXPECT_STREQ(store.WarningText(),
		"Pelk cannot use the keyring (it is locked, missing or not answering), "
		"so passwords are not saved: they are kept only until Pelk quits.");
}

TEST_F(KeyStoreFallbackTest, WritesNoPasswordAnywhere)
{
	BKeyStore store(kSignature, "Pelk");
	testing::internal::CaptureStderr();
	EXPECT_EQ(store.SetPassword("pop.example.org", "cat", kCanary), B_OK);
	// This ends the capture, which GoogleTest needs before another can start; the text itself is
	// not checked here.
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(store.IsPersistent());
	EXPECT_EQ(filesHolding(kCanary), std::vector<std::string>{});
	// A non-zero status means secret-tool did not find the password either.
	if (keyringMode() != "no-bus") {
		EXPECT_NE(secretToolLookup("pop.example.org", "cat").status, 0);
	}
}

TEST_F(KeyStoreFallbackTest, WarnsNotBeforeItKnows)
{
	BKeyStore store(kSignature, "Pelk");
	// No call has tried the keyring yet, so there is nothing to warn about, and asking this early
	// must not use up the one warning.
	EXPECT_FALSE(store.ShouldWarnUser());
	testing::internal::CaptureStderr();
	// IsPersistent alone is enough to find out that the keyring fails; no password has to be
	// stored or looked up first.
	EXPECT_FALSE(store.IsPersistent());
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(store.ShouldWarnUser());
}
