// BSound and BSoundPlayer through ALSA's "default" device pointed at files.
#include <AlsaSink.h>
#include <Command.h>
#include <Watchdog.h>

#include <Entry.h>
#include <OS.h>
#include <Sound.h>
#include <SoundPlayer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

using namespace std::chrono_literals;
using pelk::test::AlsaSink;

namespace {

// The one sink for the whole test program, built on first use. Captures from one test would still
// be there for the next, so the fixture below clears it in SetUp.
AlsaSink&
Sink()
{
	static AlsaSink sink;
	return sink;
}

// The caller owns the reference the new sound starts with and gives it back with ReleaseRef(),
// even when InitCheck() reports a failure.
BSound*
Load(const std::string& path)
{
	entry_ref ref(path.c_str());
	return new BSound(&ref, true);
}

void
WaitUntilIdle(BSoundPlayer* player)
{
	// Polls every 2 ms with no limit of its own, so callers set up a Watchdog before they get
	// here.
	while (player->HasData())
		snooze(2000);
}

std::string
Played(const AlsaSink::Capture& capture, size_t length)
{
	// A capture may run on past the sound, so only its first length bytes count. A shorter capture
	// gives a shorter string, which then fails the caller's comparison.
	return capture.samples().substr(0, length);
}

TEST(Sound, KeepsTheFilesFormatAndSamples)
{
	struct {
		const char* name;
		const char* encoding;
		int bits;
		uint32 format;
	} cases[] = {
		{"s16.wav", "signed-integer", 16, media_raw_audio_format::B_AUDIO_SHORT},
		{"u8.wav", "unsigned-integer", 8, media_raw_audio_format::B_AUDIO_UCHAR},
		{"s16.aiff", "signed-integer", 16, media_raw_audio_format::B_AUDIO_SHORT},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		std::string path = (Sink().dir() / test.name).string();
		// 0.25 s at 8000 frames per second is the 2000 frames expected below, or 8000 bytes for
		// 16-bit stereo and 4000 for 8-bit.
		pelk::test::runChecked({"sox", "-n", "-r", "8000", "-c", "2", "-b",
			std::to_string(test.bits), "-e", test.encoding, path, "synth", "0.25", "sine", "440"});
		BSound* sound = Load(path);
		ASSERT_EQ(sound->InitCheck(), B_OK);
		EXPECT_EQ(sound->Format().frame_rate, 8000);
		EXPECT_EQ(sound->Format().channel_count, 2u);
		EXPECT_EQ(sound->Format().format, test.format);
		EXPECT_EQ(sound->CountFrames(), 2000);
		std::string expected = AlsaSink::rawSamples(path);
		// The sizes must match before memcmp reads expected.size() bytes from both sides.
		ASSERT_EQ(sound->Size(), expected.size());
		EXPECT_EQ(std::memcmp(sound->Data(), expected.data(), expected.size()), 0);
		EXPECT_TRUE(sound->ReleaseRef());
	}
}

TEST(Sound, WhatIsNoSoundFailsItsCheck)
{
	std::string text = (Sink().dir() / "text.wav").string();
	pelk::test::runChecked({"sh", "-c", "echo hello > " + text});
	// Plain text behind a .wav name, a directory, and a path where no file exists.
	for (const std::string& path :
		{text, Sink().dir().str(), (Sink().dir() / "missing.wav").string()}) {
		SCOPED_TRACE(path);
		BSound* sound = Load(path);
		EXPECT_NE(sound->InitCheck(), B_OK);
		sound->ReleaseRef();
	}
}

class SoundPlayer : public testing::Test {
protected:
	void SetUp() override
	{
		Sink().clear();
		fPath = Sink().makeSound("tone.wav", 22050, 1, 0.25);
		fSound = Load(fPath);
		ASSERT_EQ(fSound->InitCheck(), B_OK);
		fRaw = AlsaSink::rawSamples(fPath);
	}
	// The player is a local of the test body, so it is gone before the sound is released here.
	void TearDown() override { fSound->ReleaseRef(); }

	std::string fPath;
	BSound* fSound = nullptr;
	std::string fRaw;
};

TEST_F(SoundPlayer, PlaysQueuedSoundsInTurn)
{
	pelk::test::Watchdog watchdog(30s);
	media_raw_audio_format format = fSound->Format();
	BSoundPlayer player(&format, "test");
	ASSERT_EQ(player.InitCheck(), B_OK);
	ASSERT_EQ(player.Start(), B_OK);
	// One sound may be queued twice. Each start gets its own positive id; negative values are
	// errors.
	play_id first = player.StartPlaying(fSound);
	play_id second = player.StartPlaying(fSound);
	EXPECT_GT(first, 0);
	EXPECT_NE(first, second);
	WaitUntilIdle(&player);
	EXPECT_FALSE(player.IsPlaying(first));
	EXPECT_FALSE(player.IsPlaying(second));
	auto captures = Sink().captures();
	ASSERT_EQ(captures.size(), 2u);
	for (const auto& capture : captures)
		EXPECT_EQ(Played(capture, fRaw.size()), fRaw);
}

TEST_F(SoundPlayer, VolumeScalesTheSamples)
{
	pelk::test::Watchdog watchdog(30s);
	media_raw_audio_format format = fSound->Format();
	BSoundPlayer player(&format, "test");
	player.SetVolume(0.5);
	player.Start();
	player.StartPlaying(fSound);
	WaitUntilIdle(&player);
	auto captures = Sink().captures();
	ASSERT_EQ(captures.size(), 1u);
	std::string played = Played(captures[0], fRaw.size());
	// Checked first because the loop below indexes played by the length of fRaw.
	ASSERT_EQ(played.size(), fRaw.size());
	const int16* in = reinterpret_cast<const int16*>(fRaw.data());
	const int16* out = reinterpret_cast<const int16*>(played.data());
	// Two bytes make one sample. The cast cuts towards zero: 1001 becomes 500 and -1001 becomes
	// -500.
	for (size_t i = 0; i < fRaw.size() / 2; i++)
		ASSERT_EQ(out[i], static_cast<int16>(in[i] * 0.5f)) << "sample " << i;
}

TEST_F(SoundPlayer, StoppedOrLaterSoundsDoNotPlay)
{
	pelk::test::Watchdog watchdog(30s);
	media_raw_audio_format format = fSound->Format();
	BSoundPlayer player(&format, "test");
	player.Start();
	// Times are in microseconds, so this is an hour ahead. The LL matters, as 3600000000 does not
	// fit a 32-bit int.
	play_id later = player.StartPlaying(fSound, system_time() + 3600 * 1000000LL);
	EXPECT_TRUE(player.IsPlaying(later));
	EXPECT_EQ(player.StopPlaying(later), B_OK);
	EXPECT_FALSE(player.IsPlaying(later));
	EXPECT_FALSE(player.HasData());

	player.StartPlaying(fSound, system_time() + 3600 * 1000000LL);
	// This time the waiting sound is dropped by stopping the whole player, not by its id.
	player.Stop(true, true);
	EXPECT_FALSE(player.HasData());
	EXPECT_TRUE(Sink().captures().empty());
}

TEST_F(SoundPlayer, RefusesWhatItCannotPlay)
{
	BSoundPlayer none(nullptr, "test");
	EXPECT_NE(none.InitCheck(), B_OK);
	EXPECT_NE(none.Start(), B_OK);
	media_raw_audio_format odd = fSound->Format();
	// Only the sample format is changed, so nothing else in the format can be the cause of the
	// refusal.
	odd.format = 0x77;
	BSoundPlayer bad(&odd, "test");
	EXPECT_NE(bad.InitCheck(), B_OK);
	media_raw_audio_format format = fSound->Format();
	BSoundPlayer player(&format, "test");
	EXPECT_LT(player.StartPlaying(nullptr), 0);
}

}  // namespace
