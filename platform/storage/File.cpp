// BFile: a regular file on a POSIX descriptor.
#include <File.h>

#include <Entry.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const mode_t kDefaultCreationMode = 0644;

}  // namespace

BFile::BFile() : fMode(0), fCreationMode(kDefaultCreationMode)
{
}

BFile::BFile(const char* path, uint32 openMode) : BFile()
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : BFile()
{
	SetTo(entry, openMode);
}

BFile::~BFile() = default;

// A folder is not a file, whatever the mode: a read-only open, which the
// system would grant, fails with B_IS_A_DIRECTORY too.
status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	// The old file is closed before the new one is tried, so a failed SetTo leaves no file open.
	Unset();
	fMode = 0;
	if (path == NULL)
		return fStatus = B_BAD_VALUE;
	int fd;
	do {
		// openMode goes to open as it is, so its bits must be the system's own flags. O_CLOEXEC
		// keeps the descriptor out of programs started later, and fCreationMode counts when the
		// call creates the file.
		fd = open(path, (int)openMode | O_CLOEXEC, fCreationMode);
	} while (fd < 0 && errno == EINTR);
	if (fd < 0)
		return fStatus = status_for_errno(errno);
	struct stat info;
	status_t status = B_OK;
	// Asks the open descriptor rather than the path, so the answer concerns the very file that was
	// opened, even if the path has since been given to another.
	if (fstat(fd, &info) != 0)
		status = status_for_errno(errno);
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	if (status != B_OK) {
		// fd is not yet in fFd, so it has to be closed here or it would leak.
		close(fd);
		return fStatus = status;
	}
	fFd = fd;
	fMode = openMode;
	return fStatus = B_OK;
}

status_t
BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	if (ref == NULL || ref->path() == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(ref->path(), openMode);
}

status_t
BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	// An entry is opened by way of its path: GetRef fails for an unset entry, which ends as
	// B_BAD_VALUE.
	entry_ref ref;
	if (entry == NULL || entry->GetRef(&ref) != B_OK) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(&ref, openMode);
}

bool
BFile::IsReadable() const
{
	// The access mode is a value within the mask, not a set of separate bits: O_RDONLY is 0 on
	// Linux, so it must be compared, not tested with &. An unopened file has fMode 0 as well,
	// hence the test of fFd.
	int access = (int)fMode & O_ACCMODE;
	return fFd >= 0 && (access == O_RDONLY || access == O_RDWR);
}

bool
BFile::IsWritable() const
{
	int access = (int)fMode & O_ACCMODE;
	return fFd >= 0 && (access == O_WRONLY || access == O_RDWR);
}

namespace {

// Makes a read or write call, again while a signal interrupts it, and gives
// its result as the kit reports it.
template <typename Call>
ssize_t
retry_io(Call call)
{
	ssize_t result;
	do {
		result = call();
	} while (result < 0 && errno == EINTR);
	// A short count is passed on as it is, and 0 from a read means the end of the file; callers
	// that need all bytes must loop.
	return result >= 0 ? result : (ssize_t)status_for_errno(errno);
}

}  // namespace

ssize_t
BFile::Read(void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return retry_io([&] { return read(fFd, buffer, size); });
}

ssize_t
BFile::Write(const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return retry_io([&] { return write(fFd, buffer, size); });
}

ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// pread and pwrite leave the file position alone, so ReadAt and WriteAt do not disturb a
	// sequence of Read and Write calls.
	return retry_io([&] { return pread(fFd, buffer, size, position); });
}

ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return retry_io([&] { return pwrite(fFd, buffer, size, position); });
}

off_t
BFile::Seek(off_t position, uint32 seekMode)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// seekMode is handed to lseek unchanged and must have the values of SEEK_SET, SEEK_CUR and
	// SEEK_END.
	off_t result = lseek(fFd, position, (int)seekMode);
	return result >= 0 ? result : (off_t)status_for_errno(errno);
}

off_t
BFile::Position() const
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// Moving by 0 from the current place reports the position without changing it.
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result >= 0 ? result : (off_t)status_for_errno(errno);
}

status_t
BFile::SetSize(off_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	// Growing the file fills the new part with zeros; the file position does not move, even when
	// the file shrinks below it.
	return ftruncate(fFd, size) == 0 ? B_OK : status_for_errno(errno);
}

status_t
BFile::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	if (fFd < 0)
		return B_FILE_ERROR;
	struct stat info;
	if (fstat(fFd, &info) != 0)
		return status_for_errno(errno);
	*size = info.st_size;
	return B_OK;
}

status_t
BFile::Sync()
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return fsync(fFd) == 0 ? B_OK : status_for_errno(errno);
}
