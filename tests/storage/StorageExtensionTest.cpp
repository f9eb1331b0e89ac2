// The storage kit's own extensions and create_directory: SHA-256 digests
// as hex, whole-file replacement with the mode asked for, and folders made
// with their parents.
#include <Directory.h>
#include <StorageDefs.h>
#include <LayerAtomicFile.h>
#include <LayerChecksum.h>

#include <TempDir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string
Read(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream all;
	all << in.rdbuf();
	return all.str();
}

TEST(Checksum, Sha256OfKnownBytes)
{
	// FIPS 180-2's examples.
	EXPECT_EQ(sha256_hex("abc", 3),
		"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
	EXPECT_EQ(sha256_hex("", 0),
		"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_NE(sha256_hex("a\0b", 3), sha256_hex("a", 1));
}

TEST(AtomicFile, ReplacesTheWholeFileWithTheModeAsked)
{
	pelk::test::TempDir dir;
	std::filesystem::path file = dir / "cache";
	mode_t old = umask(022);
	ASSERT_EQ(write_file_atomically(file.c_str(), "first", 5, 0600), B_OK);
	EXPECT_EQ(Read(file), "first");
	struct stat info;
	ASSERT_EQ(stat(file.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);

	// An existing file with other permissions is replaced, mode and all.
	chmod(file.c_str(), 0644);
	ASSERT_EQ(write_file_atomically(file.c_str(), "second, longer", 14, 0600), B_OK);
	EXPECT_EQ(Read(file), "second, longer");
	ASSERT_EQ(stat(file.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0600u);
	umask(old);

	// Nothing of the writes is left beside it.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
				  std::filesystem::directory_iterator()),
		1);
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFile)
{
	pelk::test::TempDir dir;
	std::filesystem::path file = dir / "cache";
	ASSERT_EQ(write_file_atomically(file.c_str(), "kept", 4, 0600), B_OK);
	// A folder in the way of the rename.
	std::filesystem::path folder = dir / "folder";
	std::filesystem::create_directories(folder / "inside");
	EXPECT_NE(write_file_atomically(folder.c_str(), "x", 1, 0600), B_OK);
	EXPECT_TRUE(std::filesystem::is_directory(folder));
	// No folder to write in.
	EXPECT_EQ(write_file_atomically((dir / "missing" / "cache").c_str(), "x", 1, 0600),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(Read(file), "kept");
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
				  std::filesystem::directory_iterator()),
		2);
}

TEST(CreateDirectory, MakesTheFolderWithItsParents)
{
	pelk::test::TempDir dir;
	std::filesystem::path deep = dir / "a" / "b" / "c";
	EXPECT_EQ(create_directory(deep.c_str(), 0700), B_OK);
	EXPECT_TRUE(std::filesystem::is_directory(deep));
	EXPECT_EQ(create_directory(deep.c_str(), 0700), B_OK);
	std::ofstream(dir / "file") << "x";
	EXPECT_EQ(create_directory((dir / "file").c_str(), 0700), B_NOT_A_DIRECTORY);
}

}  // namespace
