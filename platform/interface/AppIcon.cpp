/*
 * Draws a program's icon at a requested size and delivers it as ARGB numbers, a PNG file or an SVG
 * file. The pixel and PNG outputs share render_icon(), which prefers a vector design and falls
 * back to a colour-mapped bitmap of exactly that size. The SVG output replays the design straight
 * into a cairo SVG surface, so it needs a design. Surfaces returned by render_icon() belong to the
 * caller, who destroys them.
 */
#include "AppIcon.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cstring>

static bool
has_shapes(const vector_icon& icon)
{
	// A positive size also keeps draw_design() from dividing by zero.
	return icon.size > 0 && icon.shape_count > 0 && icon.shapes != nullptr;
}

// The design to draw at that size, or NULL when the program has none.
static const vector_icon*
design_for(const app_resources& resources, int pixels)
{
	const vector_icon* large =
		has_shapes(resources.large_vector_icon) ? &resources.large_vector_icon : nullptr;
	const vector_icon* mini =
		has_shapes(resources.mini_vector_icon) ? &resources.mini_vector_icon : nullptr;
	// Each design stands in for the other when it is missing: 16 pixels prefers the mini one and
	// 48 the large one, but a program with just one gets it at both sizes.
	if (pixels < kAppIconLargeDesignFrom)
		return mini != nullptr ? mini : large;
	return large != nullptr ? large : mini;
}

static void
set_color(cairo_t* cr, uint8 index)
{
	// The colour table holds channels from 0 to 255, while cairo expects 0 to 1.
	const color_map_entry& color = system_colors()[index];
	cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
}

static void
add_path(cairo_t* cr, const vector_icon_shape& shape)
{
	cairo_new_path(cr);
	for (int32 i = 0; i < shape.op_count; i++) {
		const vector_icon_op& op = shape.ops[i];
		switch (op.code) {
			case B_ICON_MOVE: cairo_move_to(cr, op.x, op.y); break;
			case B_ICON_LINE: cairo_line_to(cr, op.x, op.y); break;
			case B_ICON_CLOSE: cairo_close_path(cr); break;
			case B_ICON_CURVE:
				// A curve uses three entries: this one and the next two. With four entries, a
				// curve at index 1 fits (1 + 2 < 4) but one at index 2 does not; the path then
				// ends there, and what was built so far is still drawn.
				if (i + 2 >= shape.op_count)
					return;
				cairo_curve_to(cr, op.x, op.y, shape.ops[i + 1].x, shape.ops[i + 1].y,
					shape.ops[i + 2].x, shape.ops[i + 2].y);
				// Skips the two entries just used; the loop's own step moves past the third.
				i += 2;
				break;
		}
	}
}

static void
draw_design(cairo_t* cr, const vector_icon& icon, int pixels)
{
	// Maps design units to pixels: a design of size 32 drawn at 64 pixels is scaled by 2. Stroke
	// widths are set after this, so they grow along with the shapes.
	cairo_scale(cr, pixels / icon.size, pixels / icon.size);
	for (int32 i = 0; i < icon.shape_count; i++) {
		const vector_icon_shape& shape = icon.shapes[i];
		if (shape.color == B_TRANSPARENT_MAGIC_CMAP8)
			continue;
		add_path(cr, shape);
		set_color(cr, shape.color);
		// A shape is either stroked or filled, never both; a width of zero or less means filled.
		if (shape.stroke_width > 0) {
			cairo_set_line_width(cr, shape.stroke_width);
			cairo_stroke(cr);
		} else
			cairo_fill(cr);
	}
}

static uint32
argb_of(uint8 index)
{
	if (index == B_TRANSPARENT_MAGIC_CMAP8)
		return 0;
	const color_map_entry& color = system_colors()[index];
	// Colours from the table are fully opaque: red 255, green 128, blue 0 becomes 0xffff8000.
	return 0xff000000u | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
}

// The colour-mapped icon of that size, drawn as it is; NULL bits otherwise.
static const app_icon*
bitmap_for(const app_resources& resources, int pixels)
{
	for (const app_icon* icon : {&resources.large_icon, &resources.mini_icon}) {
		// Bitmaps are not scaled, so both sides have to match the requested size.
		if (icon->bits != nullptr && icon->width == pixels && icon->height == pixels)
			return icon;
	}
	return nullptr;
}

// The icon at that size as a new image surface, or NULL when it cannot be
// drawn at that size.
static cairo_surface_t*
render_icon(const app_resources& resources, int pixels)
{
	const vector_icon* design = design_for(resources, pixels);
	// A bitmap is considered only when there is no design at all, even if one of exactly this size
	// exists.
	const app_icon* bitmap = design == nullptr ? bitmap_for(resources, pixels) : nullptr;
	if (pixels <= 0 || (design == nullptr && bitmap == nullptr))
		return nullptr;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
	// Cairo reports failure through the surface's status, not by returning NULL, and a failed
	// surface is still released.
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		return nullptr;
	}
	if (design != nullptr) {
		cairo_t* cr = cairo_create(surface);
		draw_design(cr, *design, pixels);
		cairo_destroy(cr);
		// Pending drawing must reach the pixels before app_icons_argb() reads them directly.
		cairo_surface_flush(surface);
		return surface;
	}
	cairo_surface_flush(surface);
	unsigned char* data = cairo_image_surface_get_data(surface);
	int stride = cairo_image_surface_get_stride(surface);
	for (int y = 0; y < pixels; y++) {
		// Opaque or fully transparent: premultiplied and plain ARGB agree.
		for (int x = 0; x < pixels; x++) {
			// The icon's rows are packed, pixels bytes each, while the surface's rows are stride
			// bytes apart and may be padded.
			uint32 pixel = argb_of(bitmap->bits[y * pixels + x]);
			memcpy(data + y * stride + x * 4, &pixel, 4);
		}
	}
	// Tells cairo that the pixels were changed behind its back.
	cairo_surface_mark_dirty(surface);
	return surface;
}

// Cairo keeps colours premultiplied by alpha; the window manager wants them plain.
static unsigned long
unpremultiplied(uint32 pixel)
{
	uint32 alpha = pixel >> 24;
	// Both cases need no conversion, and leaving early at 0 avoids a division by zero.
	if (alpha == 0 || alpha == 255)
		return pixel;
	auto channel = [&](int shift) {
		// Adding half of alpha rounds to nearest: a channel of 64 at alpha 128 gives (64 * 255 +
		// 64) / 128 = 128. The cap keeps a result from spilling into the next channel.
		return std::min<uint32>(255, (((pixel >> shift) & 0xff) * 255 + alpha / 2) / alpha);
	};
	return alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

std::vector<unsigned long>
app_icons_argb(const app_resources& resources, const std::vector<int>& sizes)
{
	std::vector<unsigned long> data;
	for (int pixels : sizes) {
		cairo_surface_t* surface = render_icon(resources, pixels);
		// A size that cannot be drawn leaves nothing behind, not even its width and height, so the
		// list stays readable. Sizes 16 and 32 together give 2 + 256 + 2 + 1024 = 1284 entries.
		if (surface == nullptr)
			continue;
		const unsigned char* pixelData = cairo_image_surface_get_data(surface);
		int stride = cairo_image_surface_get_stride(surface);
		data.push_back(pixels);
		data.push_back(pixels);
		for (int y = 0; y < pixels; y++) {
			for (int x = 0; x < pixels; x++) {
				uint32 pixel;
				memcpy(&pixel, pixelData + y * stride + x * 4, 4);
				data.push_back(unpremultiplied(pixel));
			}
		}
		cairo_surface_destroy(surface);
	}
	return data;
}

status_t
save_app_icon_png(const app_resources& resources, int pixels, const char* path)
{
	cairo_surface_t* surface = render_icon(resources, pixels);
	if (surface == nullptr)
		return B_BAD_VALUE;
	cairo_status_t status = cairo_surface_write_to_png(surface, path);
	cairo_surface_destroy(surface);
	return status == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}

status_t
save_app_icon_svg(const app_resources& resources, int pixels, const char* path)
{
	const vector_icon* design = design_for(resources, pixels);
	// A bitmap does not help here: without a vector design there is no SVG.
	if (design == nullptr || pixels <= 0)
		return B_BAD_VALUE;
	cairo_surface_t* surface = cairo_svg_surface_create(path, pixels, pixels);
	cairo_t* cr = cairo_create(surface);
	draw_design(cr, *design, pixels);
	cairo_destroy(cr);
	// Finishing completes the file, so the status is read only afterwards to include errors from
	// writing. If the surface could not be created, the drawing calls do nothing and the status
	// reports that too.
	cairo_surface_finish(surface);
	cairo_status_t status = cairo_surface_status(surface);
	cairo_surface_destroy(surface);
	return status == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}
