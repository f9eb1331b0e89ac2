// A file put in place by a rename keeps its new name through a power loss
// only once its folder is flushed as well: write_file_atomically and
// BEntry::Rename do so after the rename. This program stands in for the
// system's fsync and rename (an executable's own definitions come first)
// to see the order of the calls; the real ones still do the work.
#include <Entry.h>
#include <LayerAtomicFile.h>

#include <TempDir.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex sCallsLock;
std::vector<std::string> sCalls;  // "rename" and "fsync PATH", in order

void
Note(const std::string& call)
{
	std::lock_guard<std::mutex> lock(sCallsLock);
	sCalls.push_back(call);
}

std::vector<std::string>
TakeCalls()
{
	std::lock_guard<std::mutex> lock(sCallsLock);
	std::vector<std::string> calls;
	calls.swap(sCalls);
	return calls;
}

}  // namespace

extern "C" int
fsync(int fd)
{
	char path[PATH_MAX] = {};
	std::string link = "/proc/self/fd/" + std::to_string(fd);
	if (readlink(link.c_str(), path, sizeof path - 1) > 0)
		Note(std::string("fsync ") + path);
	static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
	return real(fd);
}

extern "C" int
rename(const char* from, const char* to)
{
	Note("rename");
	return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

TEST(FolderSync, TheFolderIsFlushedAfterTheRename)
{
	pelk::test::TempDir dir("pelk-folder-sync");
	std::string folder = std::filesystem::canonical(dir.path()).string();
	std::string file = folder + "/cache";
	std::ofstream(folder + "/old") << "old";
	const struct {
		const char* name;
		std::function<status_t()> write;
	} cases[] = {
		{"write_file_atomically",
			[&] { return write_file_atomically(file.c_str(), "new", 3, 0600); }},
		{"BEntry::Rename",
			[&] {
				BEntry entry((folder + "/old").c_str());
				return entry.Rename("renamed");
			}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		TakeCalls();
		ASSERT_EQ(c.write(), B_OK);
		std::vector<std::string> calls = TakeCalls();
		ASSERT_GE(calls.size(), 2u);
		EXPECT_EQ(calls[calls.size() - 2], "rename");
		EXPECT_EQ(calls.back(), "fsync " + folder);
	}
	EXPECT_TRUE(std::filesystem::exists(file));
	EXPECT_TRUE(std::filesystem::exists(folder + "/renamed"));
}

}  // namespace
