/*
 * Serves colours from a fixed table, derives lighter and darker shades channel by channel, and
 * holds one modifier word for the whole process. That word is atomic, so one thread may store it
 * while others read it.
 */
#include <InterfaceDefs.h>

#include <atomic>

static std::atomic<uint32> sModifiers{0};

rgb_color
ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
		case B_MENU_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR: return {216, 216, 216, 255};
		case B_MENU_SELECTION_BACKGROUND_COLOR: return {168, 168, 168, 255};
		case B_KEYBOARD_NAVIGATION_COLOR:
		case B_CONTROL_HIGHLIGHT_COLOR: return {0, 0, 229, 255};
		case B_WINDOW_TAB_COLOR: return {255, 203, 0, 255};
		case B_DESKTOP_COLOR: return {51, 102, 152, 255};
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_SHINE_COLOR: return {255, 255, 255, 255};
		case B_CONTROL_BORDER_COLOR:
		case B_SHADOW_COLOR:
		case B_MENU_ITEM_TEXT_COLOR:
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
		case B_PANEL_TEXT_COLOR:
		case B_DOCUMENT_TEXT_COLOR:
		case B_CONTROL_TEXT_COLOR: return {0, 0, 0, 255};
	}
	return {0, 0, 0, 255};
}

static uint8
Tint(uint8 channel, float tint)
{
	// For channel 216, tint 0.59 gives 255 - 39 * 0.59 = 231.99, stored as 232; tint 1.295 gives
	// 216 * 0.705 = 152.28, stored as 152.
	float value = tint <= 1.0f ? 255 - (255 - channel) * tint : channel * (2.0f - tint);
	// Tints above 2 go negative, and a negative float must be clamped before the cast.
	return (uint8)(value < 0 ? 0 : value > 255 ? 255 : value + 0.5f);
}

rgb_color
tint_color(rgb_color color, float tint)
{
	return {Tint(color.red, tint), Tint(color.green, tint), Tint(color.blue, tint), color.alpha};
}

uint32
modifiers()
{
	return sModifiers;
}

void
_set_modifiers(uint32 modifiers)
{
	sModifiers = modifiers;
}
