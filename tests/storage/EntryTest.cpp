/*
 * Checks BEntry and entry_ref against real files, links and folders. The fixture builds the same
 * small set in its own temporary folder for every test, so a test may rename or remove entries
 * without touching the next one. At() turns a name from that set into the full path given to the
 * constructors, and the results come back through status codes, BPath or entry_ref and are
 * compared with such paths.
 */
#include <Entry.h>
#include <Path.h>

#include <TempDir.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using pelk::test::TempDir;

class EntryTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The stream is a temporary that closes at the end of the statement, so the five bytes are
		// on disk before a test asks for the size.
		std::ofstream(fFolder / "file") << "12345";
		mkdir((fFolder / "folder").c_str(), 0755);
		// A relative target is looked up from the link's own folder, not from the current one. The
		// next link has an absolute target, so following link-to-link covers both kinds.
		symlink("file", (fFolder / "link").c_str());
		symlink((fFolder / "link").c_str(), (fFolder / "link-to-link").c_str());
		symlink("missing", (fFolder / "dangling").c_str());
		symlink("loop-b", (fFolder / "loop-a").c_str());
		symlink("loop-a", (fFolder / "loop-b").c_str());
	}

	std::string At(const char* name) const { return (fFolder / name).string(); }

	TempDir fFolder;
};

TEST_F(EntryTest, TraverseFollowsLinksToTheFinalTarget)
{
	BEntry entry(At("link-to-link").c_str(), true);
	ASSERT_EQ(entry.InitCheck(), B_OK);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), At("file").c_str());
	EXPECT_TRUE(entry.IsFile());
	EXPECT_FALSE(entry.IsSymLink());

	BEntry link(At("link-to-link").c_str(), false);
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_FALSE(link.IsFile());
	link.GetPath(&path);
	EXPECT_STREQ(path.Path(), At("link-to-link").c_str());
}

TEST_F(EntryTest, ADanglingLinkLeadsToAMissingEntry)
{
	// A missing target is no error while its folder exists: the entry settles on the path the link
	// names.
	BEntry entry(At("dangling").c_str(), true);
	EXPECT_EQ(entry.InitCheck(), B_OK);
	EXPECT_FALSE(entry.Exists());
	BPath path(&entry);
	EXPECT_STREQ(path.Path(), At("missing").c_str());
}

TEST_F(EntryTest, ALinkLoopIsTheLinkLimit)
{
	EXPECT_EQ(BEntry(At("loop-a").c_str(), true).InitCheck(), B_LINK_LIMIT);
	EXPECT_EQ(BEntry(At("loop-a").c_str(), false).InitCheck(), B_OK);
}

TEST_F(EntryTest, AnEntryNeedsItsFolder)
{
	EXPECT_EQ(BEntry(At("nothing/file").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry(At("file/inner").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	// The cast picks the constructor that takes a path; a bare NULL would also fit the one that
	// takes an entry_ref pointer.
	EXPECT_EQ(BEntry((const char*)NULL).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
	EXPECT_FALSE(BEntry("", true).Exists());
	EXPECT_EQ(BEntry().InitCheck(), B_NO_INIT);
	BEntry missing(At("not-yet").c_str());
	EXPECT_EQ(missing.InitCheck(), B_OK);
	EXPECT_FALSE(missing.Exists());
}

TEST_F(EntryTest, TellsKindSizeNameAndParent)
{
	BEntry file(At("file").c_str());
	EXPECT_TRUE(file.Exists());
	EXPECT_TRUE(file.IsFile());
	EXPECT_FALSE(file.IsDirectory());
	off_t size = 0;
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	char name[B_FILE_NAME_LENGTH];
	EXPECT_EQ(file.GetName(name), B_OK);
	EXPECT_STREQ(name, "file");
	BEntry parent;
	EXPECT_EQ(file.GetParent(&parent), B_OK);
	EXPECT_TRUE(parent.IsDirectory());
	BPath parentPath(&parent);
	EXPECT_STREQ(parentPath.Path(), fFolder.str().c_str());
	EXPECT_TRUE(BEntry(At("folder").c_str()).IsDirectory());
}

TEST_F(EntryTest, GivesARefThatNamesIt)
{
	BEntry entry(At("folder/../file").c_str());
	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	EXPECT_STREQ(ref.path(), At("file").c_str());
	EXPECT_STREQ(ref.name, "file");
	struct stat folder;
	ASSERT_EQ(stat(fFolder.str().c_str(), &folder), 0);
	// The ref holds the device and inode of the containing folder, not those of the file.
	EXPECT_EQ(ref.device, folder.st_dev);
	EXPECT_EQ(ref.directory, folder.st_ino);
	EXPECT_EQ(ref, entry_ref(At("file").c_str()));
	// A ref names the entry itself, so a link and its target differ.
	EXPECT_NE(ref, entry_ref(At("link").c_str()));

	BEntry again(&ref);
	EXPECT_TRUE(again.IsFile());
	EXPECT_EQ(ref.set_name("other"), B_OK);
	EXPECT_STREQ(ref.path(), At("other").c_str());
	EXPECT_STREQ(ref.name, "other");
	EXPECT_EQ(ref.set_name("a/b"), B_BAD_VALUE);

	entry_ref copy(ref);
	EXPECT_EQ(copy, ref);
	EXPECT_EQ(entry_ref(), entry_ref());
	EXPECT_EQ(entry_ref().path(), nullptr);
}

TEST_F(EntryTest, RenamesAndRemoves)
{
	BEntry entry(At("file").c_str());
	std::ofstream(fFolder / "taken") << "x";
	EXPECT_EQ(entry.Rename("taken"), B_FILE_EXISTS);
	EXPECT_EQ(entry.Rename("renamed"), B_OK);
	EXPECT_FALSE(BEntry(At("file").c_str()).Exists());
	BPath path(&entry);
	EXPECT_STREQ(path.Path(), At("renamed").c_str());
	// The second argument lets the rename replace the existing "taken", which was refused above
	// without it.
	EXPECT_EQ(entry.Rename(At("taken").c_str(), true), B_OK);
	EXPECT_EQ(entry.Remove(), B_OK);
	EXPECT_FALSE(entry.Exists());
	EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);
	BEntry folder(At("folder").c_str());
	EXPECT_EQ(folder.Remove(), B_OK);
	EXPECT_FALSE(folder.Exists());
}

}  // namespace
