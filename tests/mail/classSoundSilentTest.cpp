// The new-mail sound on a machine without any sound device: nothing is
// heard, nothing hangs and nothing is written to standard error.
#include <AlsaSink.h>
#include <Watchdog.h>

#include <classSound.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

TEST(SoundWithoutDevice, PlaysSilentlyAndEnds)
{
	pelk::test::Watchdog watchdog(30s);
	pelk::test::AlsaSink sink(pelk::test::AlsaSink::Mode::NoDevice);
	std::string path = sink.makeSound("beep.wav", 22050, 1, 0.5);
	testing::internal::CaptureStderr();
	{
		classSound sound(path.c_str(), "Pelk");
		sound.PlaySound();
		while (sound.IsPlaying())
			snooze(5000);
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_TRUE(sink.captures().empty());
}
