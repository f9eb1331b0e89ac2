// Layer extension (the original API has no such call): replacing a file's
// whole content so that a reader finds either the old content or the new,
// never a part, and a failed write leaves the old file as it was.
#ifndef _EXTENSION_ATOMIC_FILE_H
#define _EXTENSION_ATOMIC_FILE_H

#include <SupportDefs.h>

#include <cstddef>
#include <sys/types.h>

// Writes the bytes to a new file beside path (created with mode, which the
// umask does not narrow), flushes it to the device and renames it over
// path, then flushes path's folder too (else a power loss may bring the old
// file back). Several threads may write the same path at once: each writes
// a file of its own, and the last rename wins.
status_t write_file_atomically(const char* path, const void* bytes, size_t length, mode_t mode);

// Flushes the folder that holds path to the device: a file renamed into it
// keeps its new name through a power loss.
status_t sync_folder_of(const char* path);

#endif
