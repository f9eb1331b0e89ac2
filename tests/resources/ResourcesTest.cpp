// Pelk's identity as the platform and the desktop see it: the resources
// linked into the program, the icon files made from them, and the icons and
// class that the real window shows to the window manager.
#include "Command.h"
#include "Desktop.h"
#include "TempDir.h"
#include "Watchdog.h"

#include <AppResources.h>

#include <gtest/gtest.h>

#include <cairo.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using pelk::test::Desktop;

namespace {

TEST(Resources, IdentityVersionAndFlags)
{
	const app_resources* resources = be_app_resources();
	ASSERT_NE(resources, nullptr);
	EXPECT_STREQ(resources->signature, "application/x-vnd.QRV-Pelk");
	EXPECT_STREQ(resources->type, "application/x-vnd.QRV-Pelk");
	const version_info& version = resources->app_version;
	EXPECT_EQ(version.major, 0u);
	EXPECT_EQ(version.middle, 0u);
	EXPECT_EQ(version.minor, 1u);
	EXPECT_EQ(version.variety, (uint32)B_DEVELOPMENT_VERSION);
	EXPECT_EQ(version.internal, 0u);
	EXPECT_STREQ(version.short_info, "Pelk");
	EXPECT_STREQ(version.long_info, "Utility to check multiple mailboxes for messages. ");
	const version_info& system = resources->system_version;
	EXPECT_EQ(system.major + system.middle + system.minor + system.variety + system.internal, 0u);
	EXPECT_EQ(resources->flags & B_LAUNCH_MASK, (uint32)B_SINGLE_LAUNCH);
	EXPECT_EQ(resources->flags & (B_BACKGROUND_APP | B_ARGV_ONLY), 0u);
}

// Each icon is colour-mapped, of its size, and shows something: opaque
// pixels of several colours around a transparent background.
TEST(Resources, IconsAreColourMappedPictures)
{
	const app_resources* resources = be_app_resources();
	ASSERT_NE(resources, nullptr);
	const struct {
		const app_icon& icon;
		int32 size;
	} icons[] = {{resources->large_icon, 32}, {resources->mini_icon, 16}};
	for (const auto& entry : icons) {
		SCOPED_TRACE(entry.size);
		ASSERT_EQ(entry.icon.width, entry.size);
		ASSERT_EQ(entry.icon.height, entry.size);
		ASSERT_NE(entry.icon.bits, nullptr);
		int32 opaque = 0;
		bool seen[256] = {};
		for (int32 i = 0; i < entry.size * entry.size; i++) {
			uint8 index = entry.icon.bits[i];
			seen[index] = true;
			if (index != B_TRANSPARENT_MAGIC_CMAP8)
				opaque++;
		}
		EXPECT_TRUE(seen[B_TRANSPARENT_MAGIC_CMAP8]);
		EXPECT_GT(opaque, entry.size * entry.size / 4);
		int32 colours = 0;
		for (bool used : seen)
			colours += used;
		EXPECT_GE(colours, 5);
	}
}

struct Picture {
	int width = 0, height = 0;
	std::vector<uint32> pixels;  // premultiplied ARGB, as cairo keeps them

	uint32 at(int x, int y) const { return pixels[y * width + x]; }
	bool opaque(int x, int y) const { return at(x, y) >> 24 >= 128; }

	// The share of pixels that are more opaque than not.
	double coverage() const
	{
		int count = 0;
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				count += opaque(x, y);
		return double(count) / (width * height);
	}
};

Picture
readPng(const std::string& path)
{
	Picture picture;
	cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
	EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS) << path;
	if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
		picture.width = cairo_image_surface_get_width(png);
		picture.height = cairo_image_surface_get_height(png);
		const unsigned char* data = cairo_image_surface_get_data(png);
		int stride = cairo_image_surface_get_stride(png);
		for (int y = 0; y < picture.height; y++) {
			for (int x = 0; x < picture.width; x++) {
				uint32 pixel;
				memcpy(&pixel, data + y * stride + x * 4, 4);
				picture.pixels.push_back(pixel);
			}
		}
	}
	cairo_surface_destroy(png);
	return picture;
}

bool
near(uint32 pixel, const color_map_entry& colour)
{
	auto close = [](uint32 a, uint32 b) { return (a > b ? a - b : b - a) <= 40; };
	return close(pixel >> 16 & 0xff, colour.red) && close(pixel >> 8 & 0xff, colour.green)
		&& close(pixel & 0xff, colour.blue);
}

// pelk-icons writes the files the install puts into the icon theme: a PNG
// at every size the theme asks for and an SVG, all drawn from the vector
// designs. At 32 and 16 pixels they are the colour-mapped icons' pictures
// again: the same shape and, where both are opaque, the same colours.
TEST(Resources, IconFilesAreTheIconsDesignAtEverySize)
{
	pelk::test::TempDir dir("pelk-icons");
	pelk::test::runChecked({PELK_ICONS_PATH, dir.str(), "pelk"});
	const app_resources* resources = be_app_resources();
	const struct {
		const app_icon& icon;
		const char* file;
	} icons[] = {{resources->large_icon, "pelk-32.png"}, {resources->mini_icon, "pelk-16.png"}};
	for (const auto& entry : icons) {
		SCOPED_TRACE(entry.file);
		Picture picture = readPng((dir / entry.file).string());
		ASSERT_EQ(picture.width, entry.icon.width);
		ASSERT_EQ(picture.height, entry.icon.height);
		int sameShape = 0, bothOpaque = 0, sameColour = 0;
		for (int32 y = 0; y < entry.icon.height; y++) {
			for (int32 x = 0; x < entry.icon.width; x++) {
				uint8 index = entry.icon.bits[y * entry.icon.width + x];
				bool opaque = index != B_TRANSPARENT_MAGIC_CMAP8;
				sameShape += opaque == picture.opaque(x, y);
				if (opaque && picture.at(x, y) >> 24 == 0xff) {
					bothOpaque++;
					sameColour += near(picture.at(x, y), system_colors()[index]);
				}
			}
		}
		int all = entry.icon.width * entry.icon.height;
		EXPECT_GE(sameShape, all * 9 / 10);
		EXPECT_GE(sameColour, bothOpaque * 3 / 4);
	}

	// Every size shows the same design: as much of the square covered at 256
	// pixels as at 32 (a blurred or misplaced drawing would differ).
	double large = readPng((dir / "pelk-32.png").string()).coverage();
	for (int size : {22, 24, 48, 64, 128, 256}) {
		SCOPED_TRACE(size);
		Picture picture = readPng((dir / ("pelk-" + std::to_string(size) + ".png")).string());
		ASSERT_EQ(picture.width, size);
		ASSERT_EQ(picture.height, size);
		if (size >= 32)
			EXPECT_NEAR(picture.coverage(), large, 0.04);
		else
			EXPECT_GT(picture.coverage(), 0.4);
	}

	std::string svg = pelk::test::runChecked({"cat", (dir / "pelk.svg").string()});
	EXPECT_NE(svg.find("<svg"), std::string::npos) << svg.substr(0, 200);
	EXPECT_NE(svg.find("width=\"128"), std::string::npos) << svg.substr(0, 300);
	EXPECT_NE(svg.find("<path"), std::string::npos);
	// The scalable icon, rasterised by another program, is the same picture.
	pelk::test::runChecked({"rsvg-convert", "-w", "32", "-h", "32", "-o",
		(dir / "from-svg.png").string(), (dir / "pelk.svg").string()});
	Picture fromSvg = readPng((dir / "from-svg.png").string());
	ASSERT_EQ(fromSvg.width, 32);
	EXPECT_NEAR(fromSvg.coverage(), large, 0.06);
}

// The real window under X shows Pelk's icons at 16, 32, 48 and 64 pixels
// and its class.
TEST(Resources, TheWindowCarriesTheIconsAndClass)
{
	if (!Desktop::available())
		GTEST_SKIP() << "needs a display (runs under with-xvfb.sh)";
	pelk::test::Watchdog watchdog(60s);
	pelk::test::TempDir home("pelk-resources-home");
	setenv("HOME", home.str().c_str(), 1);
	setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
	std::filesystem::create_directories(home / "runtime");
	std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
	setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);

	pid_t pelk = pelk::test::spawnCommand({PELK_PATH});
	std::string window = Desktop::findWindow("Pelk");
	std::string icon = pelk::test::runChecked({"xprop", "-id", window, "-notype", "_NET_WM_ICON"});
	std::string wmClass = pelk::test::runChecked({"xprop", "-id", window, "-notype", "WM_CLASS"});
	kill(pelk, SIGKILL);
	pelk::test::waitCommand(pelk);

	// xprop prints the sizes of each icon before its pixels.
	for (const char* size : {"16 x 16", "32 x 32", "48 x 48", "64 x 64"})
		EXPECT_NE(icon.find(std::string("Icon (") + size + ")"), std::string::npos) << size;
	EXPECT_NE(wmClass.find("\"pelk\", \"Pelk\""), std::string::npos) << wmClass;
}

}  // namespace
