// Texts of the status codes.
#include <Errors.h>

#include <SupportDefs.h>

#include <cstring>

namespace {

// One row of the table below; text must live as long as the program, since strstatus hands the
// pointer itself to its caller.
struct StatusText {
	status_t code;
	const char* text;
};

// Searched from the top, so if two codes had the same value the earlier row would win. Each code
// that status_for_errno returns has a row; a new one needs a row too, or strstatus falls through
// to the errno lookup or "Unknown error".
const StatusText kStatusTexts[] = {
	{B_OK, "No error"},
	{B_ERROR, "General error"},
	{B_NO_MEMORY, "Out of memory"},
	{B_IO_ERROR, "I/O error"},
	{B_PERMISSION_DENIED, "Permission denied"},
	{B_BAD_INDEX, "Index not in range for the data set"},
	{B_BAD_TYPE, "Bad argument type passed to function"},
	{B_BAD_VALUE, "Bad value"},
	{B_MISMATCHED_VALUES, "Mismatched values passed to function"},
	{B_NAME_NOT_FOUND, "Name not found"},
	{B_NAME_IN_USE, "Name in use"},
	{B_TIMED_OUT, "Operation timed out"},
	{B_INTERRUPTED, "Interrupted system call"},
	{B_WOULD_BLOCK, "Operation would block"},
	{B_CANCELED, "Operation canceled"},
	{B_NO_INIT, "Initialization failed"},
	{B_BUSY, "Device/File/Resource busy"},
	{B_NOT_ALLOWED, "Operation not allowed"},
	{B_BAD_DATA, "Bad data"},
	{B_UNSUPPORTED, "Not supported"},
	{B_BAD_SEM_ID, "Bad semaphore ID"},
	{B_NO_MORE_SEMS, "No more semaphores"},
	{B_BAD_THREAD_ID, "Bad thread ID"},
	{B_NO_MORE_THREADS, "No more threads"},
	{B_BAD_THREAD_STATE, "Thread is inappropriate state"},
	{B_BAD_TEAM_ID, "Operation on invalid team"},
	{B_NO_MORE_TEAMS, "No more teams"},
	{B_BAD_PORT_ID, "Bad port ID"},
	{B_NO_MORE_PORTS, "No more ports available"},
	{B_BAD_REPLY, "Bad reply"},
	{B_DUPLICATE_REPLY, "Duplicate reply"},
	{B_MESSAGE_TO_SELF, "Can't send message to self"},
	{B_BAD_HANDLER, "Bad handler"},
	{B_ALREADY_RUNNING, "Already running"},
	{B_LAUNCH_FAILED, "Launch failed"},
	{B_AMBIGUOUS_APP_LAUNCH, "Ambiguous app launch"},
	{B_UNKNOWN_MIME_TYPE, "Unknown MIME type"},
	{B_BAD_SCRIPT_SYNTAX, "Bad script syntax"},
	{B_FILE_ERROR, "Bad file descriptor"},
	{B_FILE_NOT_FOUND, "File not found"},
	{B_FILE_EXISTS, "File or directory already exists"},
	{B_ENTRY_NOT_FOUND, "No such file or directory"},
	{B_NAME_TOO_LONG, "File or directory name too long"},
	{B_NOT_A_DIRECTORY, "Not a directory"},
	{B_DIRECTORY_NOT_EMPTY, "Directory not empty"},
	{B_DEVICE_FULL, "No space left on device"},
	{B_READ_ONLY_DEVICE, "Read-only file system"},
	{B_IS_A_DIRECTORY, "Is a directory"},
	{B_NO_MORE_FDS, "Too many open files"},
	{B_CROSS_DEVICE_LINK, "Cross-device link"},
	{B_LINK_LIMIT, "Too many symbolic links"},
	{B_BUSTED_PIPE, "Broken pipe"},
	{B_UNSUPPORTED_OPERATION, "Operation not supported"},
	{B_PARTITION_TOO_SMALL, "Partition too small to contain filesystem"},
	{B_MEDIA_SYSTEM_FAILURE, "Media system failure"},
	{B_MEDIA_BAD_NODE, "Bad media node"},
	{B_MEDIA_NODE_BUSY, "Media node busy"},
	{B_MEDIA_BAD_FORMAT, "Bad media format"},
	{B_MEDIA_BAD_BUFFER, "Bad media buffer"},
	{B_MEDIA_TOO_MANY_NODES, "Too many media nodes"},
};

}  // namespace

// Thread-safe: every text is a constant (strerrordesc_np, unlike strerror,
// needs no buffer).
const char*
strstatus(int32 status)
{
	// The table goes first, so a code listed there gets its own text even if its value is also an
	// errno number.
	for (const StatusText& entry : kStatusTexts) {
		if (entry.code == status)
			return entry.text;
	}
	// A positive status that has no row is taken for a plain errno value: on Linux 2 is ENOENT and
	// reads "No such file or directory". Zero and negative values are not passed on.
	if (status > 0) {
		const char* text = strerrordesc_np(status);
		// strerrordesc_np returns NULL for a number it does not know.
		if (text != NULL)
			return text;
	}
	// The result is never NULL, so a caller can print it unchecked.
	return "Unknown error";
}
