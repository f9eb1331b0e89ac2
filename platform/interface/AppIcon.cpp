#include "AppIcon.h"

#include <cairo.h>

#include <cstring>

static uint32 argb_of(uint8 index)
{
	if (index == B_TRANSPARENT_MAGIC_CMAP8)
		return 0;
	const color_map_entry& color = system_colors()[index];
	return 0xff000000u | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
}

std::vector<unsigned long> app_icon_argb(const app_icon& icon)
{
	std::vector<unsigned long> data;
	if (icon.bits == NULL || icon.width <= 0 || icon.height <= 0)
		return data;
	data.push_back(icon.width);
	data.push_back(icon.height);
	for (int32 i = 0; i < icon.width * icon.height; i++)
		data.push_back(argb_of(icon.bits[i]));
	return data;
}

status_t save_app_icon_png(const app_icon& icon, const char* path)
{
	if (icon.bits == NULL || icon.width <= 0 || icon.height <= 0)
		return B_BAD_VALUE;
	cairo_surface_t* surface
		= cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon.width, icon.height);
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		return B_NO_MEMORY;
	}
	cairo_surface_flush(surface);
	unsigned char* pixels = cairo_image_surface_get_data(surface);
	int stride = cairo_image_surface_get_stride(surface);
	for (int32 y = 0; y < icon.height; y++) {
		// Opaque or fully transparent: premultiplied and plain ARGB agree.
		for (int32 x = 0; x < icon.width; x++) {
			uint32 pixel = argb_of(icon.bits[y * icon.width + x]);
			memcpy(pixels + y * stride + x * 4, &pixel, 4);
		}
	}
	cairo_surface_mark_dirty(surface);
	cairo_status_t status = cairo_surface_write_to_png(surface, path);
	cairo_surface_destroy(surface);
	return status == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}
