// Driving real windows on the display of tests/fixtures/with-xvfb.sh the
// way a user does: find a window by its title, focus it, click, type, and
// take a screenshot to check pixels. Uses xdotool and ImageMagick.
//
//   std::string window = Desktop::findWindow("Pelk");
//   Desktop::focus(window);
//   Desktop::click(40, 60);
//   Desktop::screenshot(window, "main.png");
//   EXPECT_TRUE(Desktop::near(Desktop::pixel("main.png", 5, 5), {216, 216, 216}));
#pragma once

#include "Command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace pelk::test {

class Desktop {
public:
	struct Color {
		int red, green, blue;
	};

	struct Geometry {
		int x, y, width, height;
	};

	// Whether a display is there (DISPLAY set, as with-xvfb.sh does).
	static bool available()
	{
		const char* display = std::getenv("DISPLAY");
		return display && *display;
	}

	// The id of the first mapped window whose title is exactly TITLE; waits
	// for it to appear, then throws.
	// The limit is generous: under a loaded machine (the whole suite at
	// once, under sanitizers) a program may take seconds to map its window.
	static std::string findWindow(const std::string& title,
		std::chrono::milliseconds timeout = std::chrono::seconds(30))
	{
		auto deadline = std::chrono::steady_clock::now() + timeout;
		for (;;) {
			std::string pattern = Escaped(title);
			pattern.insert(0, 1, '^').push_back('$');
			CommandResult found =
				runCommand({"xdotool", "search", "--onlyvisible", "--name", pattern});
			if (found.status == 0 && !found.output.empty())
				return found.output.substr(0, found.output.find('\n'));
			if (std::chrono::steady_clock::now() > deadline)
				throw std::runtime_error("no window titled \"" + title + "\" appeared");
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}

	// A window manager runs: the root's _NET_SUPPORTING_WM_CHECK names a
	// window that still exists and names itself (one that ended leaves the
	// root's property behind, naming a window gone with it).
	static bool windowManagerRuns()
	{
		std::string root = runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output;
		size_t at = root.find("window id # ");
		if (at == std::string::npos)
			return false;
		std::string check = root.substr(at + 12, root.find_first_of(" \n", at + 12) - at - 12);
		std::string own = runCommand({"xprop", "-id", check, "_NET_SUPPORTING_WM_CHECK"}).output;
		return own.find("window id # " + check) != std::string::npos;
	}

	// Gives WINDOW the input focus (no window manager runs to do it).
	static void focus(const std::string& window)
	{
		runChecked({"xdotool", "windowfocus", "--sync", window});
	}

	static void click(int x, int y, int button = 1)
	{
		runChecked({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click",
			std::to_string(button)});
	}

	// Presses a key combination in xdotool's words: "Return", "Tab", "ctrl+c".
	static void key(const std::string& keys)
	{
		runChecked({"xdotool", "key", "--clearmodifiers", keys});
	}

	static void type(const std::string& text)
	{
		runChecked({"xdotool", "type", "--delay", "1", text});
	}

	static Geometry geometry(const std::string& window)
	{
		std::string shell = runChecked({"xdotool", "getwindowgeometry", "--shell", window});
		Geometry geometry{Field(shell, "X"), Field(shell, "Y"), Field(shell, "WIDTH"),
			Field(shell, "HEIGHT")};
		return geometry;
	}

	// Saves what WINDOW shows as a PNG file.
	static void screenshot(const std::string& window, const std::string& path)
	{
		runChecked({"import", "-window", window, "PNG24:" + path});
	}

	// The colour of pixel (X, Y) of an image file.
	static Color pixel(const std::string& path, int x, int y)
	{
		std::string text = runChecked({"/usr/bin/convert",
			path + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]", "-depth", "8",
			"-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"});
		Color color{};
		if (std::sscanf(text.c_str(), "%d,%d,%d", &color.red, &color.green, &color.blue) != 3)
			throw std::runtime_error("cannot read pixel of " + path + ": " + text);
		return color;
	}

	// Whether two colours differ by at most TOLERANCE in each channel.
	static bool near(Color a, Color b, int tolerance = 8)
	{
		return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
			&& std::abs(a.blue - b.blue) <= tolerance;
	}

	// How many pixels of two same-sized images differ by more than FUZZ
	// percent (rendering differs slightly between paths: never compare exactly).
	static long differingPixels(const std::string& a, const std::string& b, int fuzz = 10)
	{
		// compare prints the count on standard error and exits 1 when they differ.
		CommandResult result =
			runCommand({"sh", "-c", "compare -metric AE -fuzz \"$3%\" \"$1\" \"$2\" null: 2>&1",
				"sh", a, b, std::to_string(fuzz)});
		if (result.status > 1)
			throw std::runtime_error("cannot compare " + a + " and " + b + ": " + result.output);
		return std::atol(result.output.c_str());
	}

private:
	static std::string Escaped(const std::string& text)
	{
		std::string escaped;
		for (char c : text) {
			if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
				escaped += '\\';
			escaped += c;
		}
		return escaped;
	}

	static int Field(const std::string& shell, const std::string& name)
	{
		size_t at = shell.find(name + "=");
		if (at == std::string::npos)
			throw std::runtime_error("xdotool gave no " + name);
		return std::atoi(shell.c_str() + at + name.size() + 1);
	}
};

}  // namespace pelk::test
