// Points ALSA's "default" device at files, so a test can count and compare
// what the program played, with no sound card. Create it before the code
// under test first opens a sound device (and before other threads start:
// it sets ALSA_CONFIG_PATH for the whole process); the old value comes back
// when it goes.
//
//   pelk::test::AlsaSink sink;
//   ... play sink.makeSound("beep.wav", 22050, 1, 0.5) ...
//   ASSERT_EQ(sink.captures().size(), 1u);
//   EXPECT_EQ(sink.captures()[0].rate, 22050);
//
// Each opening of the device writes a new file DIR/out-RATE-CHANNELS-BITS.raw
// (then .raw.0001, .raw.0002, ... for later ones), holding the samples as
// played, possibly followed by silence that pads the last period.
#pragma once

#include "Command.h"
#include "TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace pelk::test {

class AlsaSink {
public:
	struct Capture {
		std::filesystem::path path;
		int rate;
		int channels;
		int bits;
		std::string samples() const { return AlsaSink::read(path); }
	};

	// NoDevice: a configuration without any "default" device, so opening
	// one fails at once (as on a machine without a sound card).
	enum class Mode { Files, NoDevice };

	explicit AlsaSink(Mode mode = Mode::Files) : fDir("pelk-alsa")
	{
		std::filesystem::path config = fDir / "asound.conf";
		std::ofstream file(config);
		if (mode == Mode::Files)
			file << "pcm.!default {\n  type file\n  slave { pcm { type null } }\n"
				 << "  file \"" << Captured().string() << "/out-%r-%c-%b.raw\"\n"
				 << "  format \"raw\"\n  truncate false\n}\n";
		std::filesystem::create_directory(Captured());
		if (const char* old = std::getenv("ALSA_CONFIG_PATH"))
			fOldConfig = old;
		setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
	}

	~AlsaSink()
	{
		if (fOldConfig)
			setenv("ALSA_CONFIG_PATH", fOldConfig->c_str(), 1);
		else
			unsetenv("ALSA_CONFIG_PATH");
	}

	AlsaSink(const AlsaSink&) = delete;
	AlsaSink& operator=(const AlsaSink&) = delete;

	const TempDir& dir() const { return fDir; }

	// What was played so far, one entry per opening of the device: grouped
	// by format, in the order played within each format.
	std::vector<Capture> captures() const
	{
		std::vector<Capture> found;
		for (const auto& entry : std::filesystem::directory_iterator(Captured())) {
			Capture capture{entry.path(), 0, 0, 0};
			if (std::sscanf(entry.path().filename().c_str(), "out-%d-%d-%d.raw", &capture.rate,
					&capture.channels, &capture.bits)
				== 3)
				found.push_back(capture);
		}
		// "x.raw" sorts before "x.raw.0001"; group files by format first.
		std::sort(found.begin(), found.end(),
			[](const Capture& a, const Capture& b) { return a.path.string() < b.path.string(); });
		return found;
	}

	void clear() const
	{
		for (const Capture& capture : captures())
			std::filesystem::remove(capture.path);
	}

	// Makes a sine tone at half volume (no clipping) with sox in this sink's
	// folder; NAME's extension picks the format (.wav .aiff .au .flac .ogg
	// ...). Returns its path.
	std::string makeSound(const std::string& name, int rate, int channels, double seconds,
		int frequency = 880) const
	{
		std::string path = (fDir / name).string();
		runChecked({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
			"16", path, "synth", std::to_string(seconds), "sine", std::to_string(frequency), "vol",
			"0.5"});
		return path;
	}

	// The samples of a sound file as the device would get them (sox to raw).
	static std::string rawSamples(const std::string& soundFile)
	{
		return runChecked({"sox", soundFile, "-t", "raw", "-"});
	}

	static std::string read(const std::filesystem::path& path)
	{
		std::ifstream file(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), {});
	}

private:
	std::filesystem::path Captured() const { return fDir / "played"; }

	TempDir fDir;
	std::optional<std::string> fOldConfig;
};

}  // namespace pelk::test
