/*
 * Plays generated sounds with aplay and checks what reaches the capturing sink, first through the
 * AlsaSink object and then through the alsa-sink.sh script. A test makes its sound first, plays it
 * in a child process that must exit before the captures are read, and compares format and samples
 * with the source file. The no-device variants check that playing fails. The last test checks the
 * sound files written by make-sounds.sh with soxi, without playing them.
 */
#include <AlsaSink.h>
#include <Command.h>
#include <TempDir.h>

#include <gtest/gtest.h>

using namespace pelk::test;

TEST(AlsaSink, CapturesEachPlayInItsOwnFile)
{
	AlsaSink sink;
	std::string sound = sink.makeSound("tone.wav", 22050, 1, 0.5);
	runChecked({"aplay", "-q", sound});
	runChecked({"aplay", "-q", sound});

	std::vector<AlsaSink::Capture> captures = sink.captures();
	ASSERT_EQ(captures.size(), 2u);
	std::string expected = AlsaSink::rawSamples(sound);
	// Half a second at 22050 frames per second is 11025 frames; one channel of 16-bit samples
	// takes 2 bytes each, so 22050 bytes.
	ASSERT_EQ(expected.size(), 22050u);
	for (const AlsaSink::Capture& capture : captures) {
		EXPECT_EQ(capture.rate, 22050);
		EXPECT_EQ(capture.channels, 1);
		EXPECT_EQ(capture.bits, 16);
		// aplay pads its last period with silence.
		EXPECT_EQ(capture.samples().substr(0, expected.size()), expected);
	}
	sink.clear();
	EXPECT_TRUE(sink.captures().empty());
}

TEST(AlsaSink, WithoutADeviceOpeningFails)
{
	AlsaSink sink(AlsaSink::Mode::NoDevice);
	std::string sound = sink.makeSound("tone.wav", 8000, 1, 0.1);
	EXPECT_NE(runCommand({"aplay", "-q", sound}).status, 0);
	EXPECT_TRUE(sink.captures().empty());
}

TEST(AlsaSinkScript, CapturesIntoTheGivenFolder)
{
	TempDir dir;
	std::string sound = (dir / "tone.wav").string();
	runChecked(
		{"sox", "-n", "-r", "11025", "-c", "2", "-b", "16", sound, "synth", "0.1", "sine", "440"});
	runChecked({fixturePath("alsa-sink.sh"), (dir / "out").string(), "aplay", "-q", sound});
	// The raw file's name carries rate, channels and bits, here the 11025, 2 and 16 passed to sox
	// above.
	EXPECT_TRUE(std::filesystem::exists(dir / "out" / "out-11025-2-16.raw"));
	EXPECT_NE(runCommand({fixturePath("alsa-sink.sh"), "--no-device", "aplay", "-q", sound}).status,
		0);
}

TEST(MakeSounds, MakesTheDocumentedFormats)
{
	TempDir dir;
	runChecked({fixturePath("make-sounds.sh"), dir.str()});
	struct Expected {
		const char* name;
		const char* rate;
		const char* channels;
	};
	for (Expected sound :
		{Expected{"mono-22050.wav", "22050", "1"}, {"stereo-44100.wav", "44100", "2"},
			{"mono-8000.aiff", "8000", "1"}, {"mono-11025.au", "11025", "1"},
			{"stereo-48000.flac", "48000", "2"}, {"mono-22050.ogg", "22050", "1"}}) {
		std::string path = (dir / sound.name).string();
		EXPECT_EQ(runChecked({"soxi", "-r", path}), std::string(sound.rate) + "\n") << sound.name;
		EXPECT_EQ(runChecked({"soxi", "-c", path}), std::string(sound.channels) + "\n")
			<< sound.name;
	}
	EXPECT_EQ(std::filesystem::file_size(dir / "empty.wav"), 0u);
	// Unlike the files above, this one must be refused by soxi.
	EXPECT_NE(runCommand({"soxi", (dir / "not-a-sound.wav").string()}).status, 0);
}
