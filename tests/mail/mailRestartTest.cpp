// No false alarms after a restart: the identifiers of a mailbox's last good
// check are kept in the cache folder, and a record made from the settings
// at the next start (as the program's start makes them) compares its first
// check with them. Against a real Dovecot, with the alert captured by an
// ALSA file sink.
#include "CheckRun.h"

#include <AlsaSink.h>
#include <Command.h>
#include <DovecotServer.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <pelkMailServer.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct RestartCase {
	const char* name;
	int delivered;  // messages delivered while the program did not run
	bool damaged;   // the cache file is garbage at the start
	int32 wantNew, wantTotal;
	size_t wantPlays;
};

class MailRestart : public testing::TestWithParam<RestartCase> {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT();
		setenv("XDG_CACHE_HOME", fCache.str().c_str(), 1);
		fDovecot.start();
		fDovecot.addMessages("test", 10);
		fSettings.AddInt32("pelk:length", 1);
		fSettings.AddString("hostname", fDovecot.address().c_str());
		fSettings.AddString("username", "test");
		fSettings.AddString("password", "secret");
		fSettings.AddInt32("frequency", 1);
		fSettings.AddString("audio_file", fSink.makeSound("alert.wav", 22050, 1, 0.1).c_str());
		fSettings.AddString("command", "");
	}

	// One run of the program: the record as the start makes it, one check,
	// and the record's end at quit (after its alert has played).
	void RunOnce(int32* found, int32* total)
	{
		pelkMailServer* server = new pelkMailServer(&fSettings, 0);
		pelk::test::TickAndWait(server);
		*found = server->newCount;
		*total = server->totalCount;
		server->Release();
	}

	// The file named after "POP3", the host and the user joined by NUL
	// bytes, hashed here by another hand than the program's.
	fs::path CacheFile()
	{
		std::string name = pelk::test::runChecked({"sh", "-c",
			"printf 'POP3\\0%s\\0test' \"$1\" | sha256sum | cut -c1-64", "sh", fDovecot.address()});
		name.erase(name.find_last_not_of("\n") + 1);
		return fCache / "pelk" / name;
	}

	size_t Plays()
	{
		// The alert plays on a thread of its own; its capture file is made
		// when it opens the device.
		auto deadline = std::chrono::steady_clock::now() + 10s;
		while (fSink.captures().empty() && std::chrono::steady_clock::now() < deadline)
			snooze(10000);
		return fSink.captures().size();
	}

	pelk::test::Watchdog fWatchdog{90s};
	pelk::test::AlsaSink fSink;
	pelk::test::TempDir fCache{"pelk-cache"};
	pelk::test::DovecotServer fDovecot;
	BMessage fSettings{'SvSr'};
};

TEST_P(MailRestart, TheFirstCheckAfterAStartCountsOnlyWhatCameMeanwhile)
{
	const RestartCase& test = GetParam();
	int32 found = 0, total = 0;
	RunOnce(&found, &total);
	ASSERT_EQ(found, 10);
	ASSERT_EQ(total, 10);
	ASSERT_EQ(Plays(), 1u);
	fSink.clear();

	struct stat info;
	ASSERT_EQ(stat(CacheFile().c_str(), &info), 0) << CacheFile();
	EXPECT_EQ(info.st_mode & 07777, 0600u);

	if (test.delivered > 0)
		fDovecot.addMessages("test", test.delivered);
	if (test.damaged)
		std::ofstream(CacheFile(), std::ios::trunc) << "PelkIDs1\x05garbage";

	RunOnce(&found, &total);
	EXPECT_EQ(found, test.wantNew);
	EXPECT_EQ(total, test.wantTotal);
	if (test.wantPlays > 0)
		EXPECT_EQ(Plays(), test.wantPlays);
	else
		EXPECT_TRUE(fSink.captures().empty());
	// The cache now holds this check's identifiers, whole.
	int32 again = 0;
	RunOnce(&again, &total);
	EXPECT_EQ(again, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MailRestart,
	testing::Values(RestartCase{"TwoDelivered", 2, false, 2, 12, 1},
		RestartCase{"NothingDelivered", 0, false, 0, 10, 0},
		RestartCase{"DamagedCache", 2, true, 12, 12, 1}),
	[](const testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

}  // namespace
