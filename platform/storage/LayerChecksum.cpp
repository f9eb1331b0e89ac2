/*
 * Wraps GLib's one-shot SHA-256, copying the allocated hex text into a BString before freeing it.
 */
#include "LayerChecksum.h"

#include <glib.h>

BString
sha256_hex(const void* bytes, size_t length)
{
	gchar* digest =
		g_compute_checksum_for_data(G_CHECKSUM_SHA256, static_cast<const guchar*>(bytes), length);
	BString hex(digest);
	g_free(digest);
	return hex;
}
