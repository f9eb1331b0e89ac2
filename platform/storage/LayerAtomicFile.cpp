/*
 * Replaces a file's content by way of a temporary file in the same folder, which is written,
 * flushed and then renamed over the target. A failure up to the rename removes the temporary; an
 * error from the folder flush after it is returned although the new content is already in place.
 */
#include "LayerAtomicFile.h"

#include <StorageDefs.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name beside path that no other writer of this process or another uses.
std::string
temporary_name(const char* path)
{
	// The process id keeps processes apart and the counter keeps threads apart: "a.txt.412-0.new",
	// then "a.txt.412-1.new".
	static std::atomic<unsigned> serial{0};
	return std::string(path) + "." + std::to_string(getpid()) + "-"
		+ std::to_string(serial.fetch_add(1)) + ".new";
}

bool
write_all(int fd, const char* bytes, size_t length)
{
	while (length > 0) {
		ssize_t written = write(fd, bytes, length);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return false;
		bytes += written;
		length -= (size_t)written;
	}
	return true;
}

}  // namespace

status_t
sync_folder_of(const char* path)
{
	std::string folder(path);
	size_t slash = folder.rfind('/');
	// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
	folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
	int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return status_for_errno(errno);
	bool synced = fsync(fd) == 0;
	int error = errno;
	close(fd);
	return synced ? B_OK : status_for_errno(error);
}

status_t
write_file_atomically(const char* path, const void* bytes, size_t length, mode_t mode)
{
	if (path == NULL || (bytes == NULL && length > 0))
		return B_BAD_VALUE;
	std::string temporary = temporary_name(path);
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
	if (fd < 0)
		return status_for_errno(errno);
	bool written = fchmod(fd, mode) == 0 && write_all(fd, static_cast<const char*>(bytes), length)
		&& fsync(fd) == 0;
	int error = errno;
	// A failing close counts only when all before it succeeded, so the first error is the one
	// reported.
	if (close(fd) != 0 && written) {
		written = false;
		error = errno;
	}
	if (written && rename(temporary.c_str(), path) == 0)
		return sync_folder_of(path);
	if (written)
		error = errno;
	unlink(temporary.c_str());
	return status_for_errno(error);
}
