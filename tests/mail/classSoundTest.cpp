// The new-mail sound through ALSA's "default" device pointed at files: what
// was played, at which format, how often.
#include <AlsaSink.h>
#include <TempDir.h>
#include <Watchdog.h>

#include <classSound.h>
#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using pelk::test::AlsaSink;

namespace {

// Made before the first sound is played; ALSA reads its configuration once.
AlsaSink&
Sink()
{
	// One sink serves all the tests in this program, so captures would pile up from test to test
	// if SetUp did not clear them.
	static AlsaSink sink;
	return sink;
}

class Sound : public testing::Test {
protected:
	void SetUp() override { Sink().clear(); }

	static void WaitUntilDone(classSound* sound)
	{
		while (sound->IsPlaying())
			snooze(5000);
	}

	// Until every alert waiter (and any other spawned thread) has ended.
	static void WaitForAlerts()
	{
		while (count_running_threads() > 0)
			snooze(5000);
	}

	// The capture holds the file's samples whole, then at most silence.
	static void ExpectWhole(const AlsaSink::Capture& capture, const std::string& file)
	{
		std::string expected = AlsaSink::rawSamples(file);
		std::string played = capture.samples();
		// Stops here if the capture is too short, since the checks below assume that it holds at
		// least the expected bytes.
		ASSERT_GE(played.size(), expected.size());
		EXPECT_TRUE(played.compare(0, expected.size(), expected) == 0) << "the samples differ";
		// Searches from the end of the expected samples for a byte other than zero. With nothing
		// after them the search also gives npos, so padding is allowed but not required.
		EXPECT_EQ(played.find_first_not_of('\0', expected.size()), std::string::npos)
			<< "only silence may pad the end";
	}
};

TEST_F(Sound, PlaysOnceWholeAtItsOwnFormat)
{
	pelk::test::Watchdog watchdog(60s);
	struct {
		const char* name;
		int rate;
		int channels;
	} cases[] = {
		{"mono.wav", 22050, 1},
		{"stereo.wav", 44100, 2},
		{"low.aiff", 8000, 1},
		{"stereo.flac", 48000, 2},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		// SetUp clears the sink only once per test, so each case must clear it again to find
		// exactly one capture.
		Sink().clear();
		std::string path = Sink().makeSound(test.name, test.rate, test.channels, 0.5);
		{
			// The inner block destroys the sound before the captures are read.
			classSound sound(path.c_str(), "Pelk");
			sound.PlaySound();
			WaitUntilDone(&sound);
		}
		auto captures = Sink().captures();
		ASSERT_EQ(captures.size(), 1u);
		EXPECT_EQ(captures[0].rate, test.rate);
		EXPECT_EQ(captures[0].channels, test.channels);
		EXPECT_EQ(captures[0].bits, 16);
		ExpectWhole(captures[0], path);
	}
}

TEST_F(Sound, SymbolicLinkPlaysItsTarget)
{
	pelk::test::Watchdog watchdog(30s);
	std::string path = Sink().makeSound("target.wav", 16000, 1, 0.25);
	std::filesystem::path link = Sink().dir() / "link.wav";
	// The link gets an absolute or relative target exactly as makeSound returned it; the samples
	// are later compared with those of the target file.
	std::filesystem::create_symlink(path, link);
	{
		classSound sound(link.c_str(), "Pelk");
		sound.PlaySound();
		WaitUntilDone(&sound);
	}
	auto captures = Sink().captures();
	ASSERT_EQ(captures.size(), 1u);
	EXPECT_EQ(captures[0].rate, 16000);
	ExpectWhole(captures[0], path);
}

TEST_F(Sound, WhatIsNoSoundPlaysNothing)
{
	pelk::test::Watchdog watchdog(30s);
	std::filesystem::path text = Sink().dir() / "notes.txt";
	std::ofstream(text) << "not a sound\n";
	std::filesystem::path dangling = Sink().dir() / "dangling.wav";
	// A link can be made to a file that doesn't exist, which gives a path that is present but
	// can't be opened.
	std::filesystem::create_symlink(Sink().dir() / "gone.wav", dangling);
	for (std::string path : {std::string(), Sink().dir().str(), text.string(), dangling.string(),
			 (Sink().dir() / "missing.wav").string()}) {
		SCOPED_TRACE(path);
		testing::internal::CaptureStderr();
		{
			classSound sound(path.c_str(), "Pelk");
			sound.PlaySound();
			// Checked straight after PlaySound, without waiting: a path that can't be played must
			// not count as playing even briefly.
			EXPECT_FALSE(sound.IsPlaying());
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
	EXPECT_TRUE(Sink().captures().empty());
}

// The record's alerts: each one plays whole on its own player, without the
// caller waiting; a record without new mail plays nothing.
TEST_F(Sound, AlertsOfRecordsPlayWhole)
{
	pelk::test::Watchdog watchdog(30s);
	std::string first = Sink().makeSound("first.wav", 22050, 1, 0.5, 440);
	std::string second = Sink().makeSound("second.wav", 11025, 2, 0.5, 660);
	pelkMailServer one, two, quiet;
	one.hostName = "one";
	one.soundPath = first.c_str();
	one.newCount = 2;
	two.hostName = "two";
	two.soundPath = second.c_str();
	two.newCount = 1;
	// Has a playable sound but no new mail, so a third capture would show that the count was
	// ignored.
	quiet.soundPath = first.c_str();
	quiet.newCount = 0;
	one.updateColumns();
	two.updateColumns();
	quiet.updateColumns();
	// The records offer this test no player to poll, so it waits for the threads instead.
	WaitForAlerts();

	auto captures = Sink().captures();
	ASSERT_EQ(captures.size(), 2u);
	// Grouped by format: 11025 Hz sorts before 22050 Hz.
	EXPECT_EQ(captures[0].rate, 11025);
	// The two files differ in rate and channels, which tells the captures apart whichever alert
	// finished first.
	EXPECT_EQ(captures[0].channels, 2);
	ExpectWhole(captures[0], second);
	EXPECT_EQ(captures[1].rate, 22050);
	ExpectWhole(captures[1], first);
}

TEST_F(Sound, TwoAlertsAtOnceBothPlay)
{
	pelk::test::Watchdog watchdog(30s);
	std::string path = Sink().makeSound("both.wav", 22050, 1, 1.0);
	{
		classSound a(path.c_str(), "Pelk");
		classSound b(path.c_str(), "Pelk");
		// Both start before either is waited for, so they overlap. Each must leave its own full
		// capture, neither mixed with the other nor cut short by it.
		a.PlaySound();
		b.PlaySound();
		WaitUntilDone(&a);
		WaitUntilDone(&b);
	}
	auto captures = Sink().captures();
	ASSERT_EQ(captures.size(), 2u);
	ExpectWhole(captures[0], path);
	ExpectWhole(captures[1], path);
}

// The alert's file is read in the alert's own thread: the caller holds the
// main window's lock. A FIFO keeps its reader waiting until a writer comes;
// read in the caller's thread it would keep updateColumns from returning.
TEST_F(Sound, AnAlertReadsItsFileInItsOwnThread)
{
	pelk::test::Watchdog watchdog(30s);
	std::filesystem::path fifo = Sink().dir() / "alert.fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	pelkMailServer record;
	record.soundPath = fifo.c_str();
	record.newCount = 1;
	std::atomic<bool> returned{false};
	std::thread caller([&] {
		record.updateColumns();
		returned = true;
	});
	for (int i = 0; i < 200 && !returned; i++)
		snooze(10000);
	EXPECT_TRUE(returned) << "updateColumns waits for the sound file";

	// Meets the alert's reader (opening without one fails at once).
	int writer = -1;
	for (int i = 0; i < 500 && writer < 0; i++) {
		writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (writer < 0)
			snooze(10000);
	}
	EXPECT_GE(writer, 0) << "the alert never opened its file";
	if (writer < 0)
		writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
	EXPECT_EQ(write(writer, "not a sound", 11), 11);
	close(writer);
	caller.join();
	WaitForAlerts();
	EXPECT_TRUE(Sink().captures().empty());
}

}  // namespace
