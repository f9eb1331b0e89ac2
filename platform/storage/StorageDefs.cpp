// Status codes for the errno values that file calls report.
#include <StorageDefs.h>

#include <cerrno>

status_t
status_for_errno(int error)
{
	switch (error) {
		case 0: return B_OK;
		case ENOENT: return B_ENTRY_NOT_FOUND;
		// Both causes give one code, so a caller cannot tell them apart afterwards.
		case EACCES:
		case EPERM: return B_PERMISSION_DENIED;
		case EISDIR: return B_IS_A_DIRECTORY;
		case ENOTDIR: return B_NOT_A_DIRECTORY;
		case EEXIST: return B_FILE_EXISTS;
		case ENOSPC: return B_DEVICE_FULL;
		case EROFS: return B_READ_ONLY_DEVICE;
		case ENAMETOOLONG: return B_NAME_TOO_LONG;
		case ELOOP: return B_LINK_LIMIT;
		case EMFILE:
		case ENFILE: return B_NO_MORE_FDS;
		case ENOMEM: return B_NO_MEMORY;
		case EIO: return B_IO_ERROR;
		// Values not listed, such as EINVAL, end up here and lose their cause.
		default: return B_ERROR;
	}
}
