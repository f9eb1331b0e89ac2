/*
 * Keeps a window's picture in a cairo image surface and converts between units and device pixels.
 * ReplaceSurface builds the store, at construction and again for a new size, and lets go of the
 * old one, so Surface() must be asked again afterwards. SyncReached and WaitSync share a counter
 * under fSyncLock, by which one thread learns how far another has come.
 */
#include <DisplayWindow.h>

#include <cairo.h>

#include <chrono>
#include <cmath>

DisplayWindow::DisplayWindow(int width, int height, double scale) : fScale(scale)
{
	ReplaceSurface(width, height);
}

DisplayWindow::~DisplayWindow()
{
	cairo_surface_destroy(fSurface);
}

// The old picture is kept in the new store, so a grown window shows its old
// content until the next update pass instead of a black area.
void
DisplayWindow::ReplaceSurface(int width, int height)
{
	width = width < 1 ? 1 : width;
	height = height < 1 ? 1 : height;
	cairo_surface_t* surface =
		cairo_image_surface_create(CAIRO_FORMAT_RGB24, DevicePixels(width), DevicePixels(height));
	// Set before painting: the old surface has the same device scale, so its pixels land one to
	// one.
	cairo_surface_set_device_scale(surface, fScale, fScale);
	cairo_t* cr = cairo_create(surface);
	cairo_set_source_rgb(cr, 216 / 255.0, 216 / 255.0, 216 / 255.0);
	cairo_paint(cr);
	// Null only while the constructor makes the first store.
	if (fSurface != nullptr) {
		cairo_set_source_surface(cr, fSurface, 0, 0);
		cairo_paint(cr);
		cairo_surface_destroy(fSurface);
	}
	cairo_destroy(cr);
	fSurface = surface;
	fWidth = width;
	fHeight = height;
}

// A hair less than a whole pixel is taken for it: 201 units at 1.1 are
// 221.1 device pixels by floating point, not 222.
int
DisplayWindow::DevicePixels(double units) const
{
	return (int)std::ceil(units * fScale - 1e-6);
}

BRect
DisplayWindow::DeviceRect(BRect units) const
{
	// Edges are inclusive, so 1 is added before scaling and taken off after. At 1.5, units 1 to 2
	// span 1.5 to 4.5 and touch device pixels 1 to 4.
	return BRect(std::floor(units.left * fScale + 1e-6), std::floor(units.top * fScale + 1e-6),
		DevicePixels(units.right + 1) - 1, DevicePixels(units.bottom + 1) - 1);
}

BRect
DisplayWindow::UnitRect(BRect device) const
{
	// Widens outwards as well: at 1.5, device pixels 1 to 4 give units 0 to 3.
	return BRect(std::floor(device.left / fScale), std::floor(device.top / fScale),
		std::ceil((device.right + 1) / fScale) - 1, std::ceil((device.bottom + 1) / fScale) - 1);
}

status_t
DisplayWindow::SaveImage(const char* pngPath) const
{
	cairo_surface_flush(fSurface);
	return cairo_surface_write_to_png(fSurface, pngPath) == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}

rgb_color
DisplayWindow::PixelAt(int x, int y) const
{
	if (x < 0 || y < 0 || x >= DeviceWidth() || y >= DeviceHeight())
		return rgb_color{0, 0, 0, 0};
	cairo_surface_flush(fSurface);
	const unsigned char* row =
		cairo_image_surface_get_data(fSurface) + y * cairo_image_surface_get_stride(fSurface);
	// RGB24 holds a pixel in a native 32-bit word with an unused top byte, hence the fixed alpha
	// of 255.
	uint32 pixel = reinterpret_cast<const uint32*>(row)[x];
	return rgb_color{uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel), 255};
}

void
DisplayWindow::SyncReached(uint64 id)
{
	{
		std::lock_guard<std::mutex> lock(fSyncLock);
		// The counter only grows; an older id that comes late must not hide a newer one.
		if (id > fSyncDone)
			fSyncDone = id;
	}
	fSyncReached.notify_all();
}

bool
DisplayWindow::WaitSync(uint64 id, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fSyncLock);
	// A later id answers earlier waiters too.
	return fSyncReached.wait_for(lock, std::chrono::microseconds(timeout),
		[&] { return fSyncDone >= id; });
}

void
DisplayWindow::ActivateForStartup(const char*)
{
	Activate();
}
