/*
 * Checks BFile on real files, from the mapping of errno values to status codes, through opens that
 * must fail, to reading, writing, resizing and storing a flattened BMessage. Failed opens are a
 * table run against one fixture, and the permission test forks a child that gives up root.
 * Contents are prepared and checked through standard streams, independently of BFile, and several
 * tests close a BFile by ending its scope before they look at the result.
 */
#include <File.h>

#include <Message.h>

#include <TempDir.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using pelk::test::TempDir;

void
write_file(const std::string& path, const std::string& content)
{
	std::ofstream(path, std::ios::binary) << content;
}

std::string
read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	// A file that cannot be opened reads as an empty string.
	return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StatusForErrno, MapsEachCauseToItsCode)
{
	// EACCES and EPERM share one code, as do EMFILE and ENFILE; the last two rows expect the
	// general B_ERROR.
	const struct {
		int error;
		status_t status;
	} cases[] = {
		{0, B_OK},
		{ENOENT, B_ENTRY_NOT_FOUND},
		{EACCES, B_PERMISSION_DENIED},
		{EPERM, B_PERMISSION_DENIED},
		{EISDIR, B_IS_A_DIRECTORY},
		{ENOTDIR, B_NOT_A_DIRECTORY},
		{EEXIST, B_FILE_EXISTS},
		{ENOSPC, B_DEVICE_FULL},
		{EROFS, B_READ_ONLY_DEVICE},
		{ENAMETOOLONG, B_NAME_TOO_LONG},
		{ELOOP, B_LINK_LIMIT},
		{EMFILE, B_NO_MORE_FDS},
		{ENFILE, B_NO_MORE_FDS},
		{ENOMEM, B_NO_MEMORY},
		{EIO, B_IO_ERROR},
		{EINVAL, B_ERROR},
		{EXDEV, B_ERROR},
	};
	for (const auto& c : cases)
		EXPECT_EQ(status_for_errno(c.error), c.status) << strerrorname_np(c.error);
}

struct OpenCase {
	// Printed when a row fails, to tell which one it was.
	const char* what;
	std::string path;  // relative to the test folder
	uint32 mode;
	status_t expected;
};

class FileOpenFailure : public testing::TestWithParam<OpenCase> {
protected:
	void SetUp() override
	{
		write_file(fFolder / "file", "content");
		mkdir((fFolder / "folder").c_str(), 0755);
		symlink("loop-b", (fFolder / "loop-a").c_str());
		symlink("loop-a", (fFolder / "loop-b").c_str());
	}
	TempDir fFolder;
};

TEST_P(FileOpenFailure, ReportsTheCause)
{
	const OpenCase& c = GetParam();
	BFile file((fFolder.str() + "/" + c.path).c_str(), c.mode);
	EXPECT_EQ(file.InitCheck(), c.expected) << c.what << ": " << strstatus(file.InitCheck());
	// A failed open leaves no descriptor, and a later Read gives B_FILE_ERROR instead of repeating
	// the cause of the open.
	EXPECT_LT(file._Descriptor(), 0);
	EXPECT_FALSE(file.IsReadable());
	char byte;
	EXPECT_EQ(file.Read(&byte, 1), B_FILE_ERROR);
}

// The system's open() accepts a folder when reading only, so that row needs BFile to check for
// folders itself. The name of 300 bytes is over the 255 that common Linux file systems allow.
INSTANTIATE_TEST_SUITE_P(Table, FileOpenFailure,
	testing::Values(OpenCase{"missing file", "missing", B_READ_ONLY, B_ENTRY_NOT_FOUND},
		OpenCase{"missing parent folder", "no-folder/file", B_READ_WRITE | B_CREATE_FILE,
			B_ENTRY_NOT_FOUND},
		OpenCase{"a folder, read-only", "folder", B_READ_ONLY, B_IS_A_DIRECTORY},
		OpenCase{"a folder, read-write", "folder", B_READ_WRITE, B_IS_A_DIRECTORY},
		OpenCase{"a folder, to create", "folder", B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE,
			B_IS_A_DIRECTORY},
		OpenCase{"through a file", "file/inner", B_READ_ONLY, B_NOT_A_DIRECTORY},
		OpenCase{"name too long", std::string(300, 'n'), B_READ_WRITE | B_CREATE_FILE,
			B_NAME_TOO_LONG},
		OpenCase{"exclusive on an existing file", "file",
			B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS},
		OpenCase{"a link loop", "loop-a", B_READ_ONLY, B_LINK_LIMIT}));

// Runs check as the unprivileged user "nobody" in a child process (the tests
// may run as root, whom no permission stops); true when it returned true.
bool
as_nobody(bool (*check)(const char* path), const char* path)
{
	pid_t child = fork();
	if (child == 0) {
		// The group has to change first, because after setuid the process no longer has the right
		// to change it. Exit code 2 means the switch failed, 1 that the check returned false, and
		// only 0 counts as success.
		if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
			_exit(2);
		// Leaves without returning into the test runner, whose remaining tests and exit handlers
		// would otherwise run a second time in the child.
		_exit(check(path) ? 0 : 1);
	}
	int status = 0;
	waitpid(child, &status, 0);
	// A child ended by a signal counts as a failure too.
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(File, NoPermissionIsPermissionDenied)
{
	TempDir folder;
	// Other users must be able to pass through the folder, so that the refusal comes from the
	// file's own mode.
	chmod(folder.str().c_str(), 0755);
	std::string path = (folder / "private").string();
	write_file(path, "secret");
	chmod(path.c_str(), 0600);
	if (getuid() != 0)
		chmod(path.c_str(), 0);
	// The lambda captures nothing, which lets it convert to the plain function pointer; the path
	// therefore goes in as an argument.
	EXPECT_TRUE(as_nobody(
		[](const char* p) {
			return BFile(p, B_READ_ONLY).InitCheck() == B_PERMISSION_DENIED
				&& BFile(p, B_READ_WRITE | B_ERASE_FILE).InitCheck() == B_PERMISSION_DENIED;
		},
		path.c_str()));
	EXPECT_EQ(read_file(path), "secret");
}

TEST(File, WritesReadsSeeksAndSizes)
{
	TempDir folder;
	std::string path = (folder / "data").string();
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsReadable());
	EXPECT_TRUE(file.IsWritable());
	EXPECT_EQ(file.Write("hello world", 11), 11);
	EXPECT_EQ(file.Position(), 11);
	EXPECT_EQ(file.WriteAt(0, "J", 1), 1);
	// Offset 6 is the "w" of "world". Five bytes remain, so a read of 16 returns 5, and the zeroed
	// buffer ends the string.
	EXPECT_EQ(file.Seek(6, SEEK_SET), 6);
	char buffer[16] = {};
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "world");
	EXPECT_EQ(file.ReadAt(0, buffer, 5), 5);
	EXPECT_EQ(std::string(buffer, 5), "Jello");
	off_t size = 0;
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 11);
	// Cuts the 11 bytes down to the first 5, which the earlier WriteAt turned from "hello" into
	// "Jello".
	EXPECT_EQ(file.SetSize(5), B_OK);
	EXPECT_EQ(file.Sync(), B_OK);
	EXPECT_EQ(read_file(path), "Jello");
}

TEST(File, OpenModesEraseAppendAndRestrict)
{
	TempDir folder;
	std::string path = (folder / "data").string();
	write_file(path, "old content");
	{
		BFile file(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_FALSE(file.IsReadable());
		file.Write("+", 1);
	}
	EXPECT_EQ(read_file(path), "old content+");
	{
		BFile file(path.c_str(), B_READ_ONLY);
		EXPECT_FALSE(file.IsWritable());
		EXPECT_LT(file.Write("x", 1), 0);
	}
	{
		// Erasing happens on opening; nothing is written here, yet the file ends up empty.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
	}
	EXPECT_EQ(read_file(path), "");
}

TEST(File, NewFilesGetTheCreationMode)
{
	TempDir folder;
	// The umask belongs to the whole process and takes bits off the mode of new files, so a known
	// value is needed for the modes expected below.
	mode_t oldMask = umask(022);
	std::string plain = (folder / "plain").string();
	std::string secret = (folder / "secret").string();
	BFile(plain.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	BFile file;
	// Must come before SetTo, which creates the file with this mode. The mask 022 takes nothing
	// from 0600.
	file.SetCreationMode(0600);
	ASSERT_EQ(file.SetTo(secret.c_str(), B_WRITE_ONLY | B_CREATE_FILE), B_OK);
	umask(oldMask);
	struct stat info;
	ASSERT_EQ(stat(plain.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0644u);
	ASSERT_EQ(stat(secret.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(File, AFullDeviceIsReportedOnWrite)
{
	// On Linux this device opens normally, but every write to it fails with ENOSPC.
	BFile full("/dev/full", B_WRITE_ONLY);
	ASSERT_EQ(full.InitCheck(), B_OK);
	EXPECT_EQ(full.Write("x", 1), B_DEVICE_FULL);
}

TEST(File, HoldsAFlattenedMessage)
{
	TempDir folder;
	std::string path = (folder / "Pelk.conf").string();
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", 1);
	settings.AddString("hostname", "pop.example.org");
	{
		// The inner scope closes the writer before the file is opened again for reading.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(settings.Flatten(&file), B_OK);
	}
	BFile file(path.c_str(), B_READ_ONLY);
	BMessage read;
	ASSERT_EQ(read.Unflatten(&file), B_OK);
	EXPECT_EQ(read.FindInt32("pelk:length"), 1);
	EXPECT_STREQ(read.FindString("hostname"), "pop.example.org");
}

}  // namespace
