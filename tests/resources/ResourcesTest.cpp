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

// pelk-icons writes the PNG files the install puts into the icon theme;
// they hold the icons pixel for pixel.
TEST(Resources, IconFilesMatchTheIcons)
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
		std::string path = (dir / entry.file).string();
		cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
		ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
		ASSERT_EQ(cairo_image_surface_get_width(png), entry.icon.width);
		ASSERT_EQ(cairo_image_surface_get_height(png), entry.icon.height);
		const unsigned char* data = cairo_image_surface_get_data(png);
		int stride = cairo_image_surface_get_stride(png);
		for (int32 y = 0; y < entry.icon.height; y++) {
			for (int32 x = 0; x < entry.icon.width; x++) {
				uint32 pixel;
				memcpy(&pixel, data + y * stride + x * 4, 4);
				uint8 index = entry.icon.bits[y * entry.icon.width + x];
				if (index == B_TRANSPARENT_MAGIC_CMAP8) {
					EXPECT_EQ(pixel >> 24, 0u) << x << "," << y;
					continue;
				}
				const color_map_entry& colour = system_colors()[index];
				uint32 expected = 0xff000000u | (uint32)colour.red << 16
					| (uint32)colour.green << 8 | colour.blue;
				EXPECT_EQ(pixel, expected) << x << "," << y;
			}
		}
		cairo_surface_destroy(png);
	}
}

// The real window under X shows Pelk's two icons and its class.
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
	EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
	EXPECT_NE(icon.find("Icon (16 x 16)"), std::string::npos) << icon.substr(0, 200);
	EXPECT_NE(wmClass.find("\"pelk\", \"Pelk\""), std::string::npos) << wmClass;
}

}  // namespace
