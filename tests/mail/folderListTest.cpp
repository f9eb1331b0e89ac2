// The folders a mailbox watches, from the editor's and the settings' text:
// names between commas, spaces around them dropped, each once, INBOX in
// any case as INBOX, and the INBOX alone when none are given.
#include <folderList.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(FolderList, SplitJoinedAndWatched)
{
	struct {
		const char* text;
		Names names;
		const char* joined;
		Names watched;
	} cases[] = {
		{"", {}, "", {"INBOX"}},
		{" , ,, ", {}, "", {"INBOX"}},
		{"Work", {"Work"}, "Work", {"Work"}},
		{" Work ,Lists/Rust,\tEntw\xc3\xbcrfe ", {"Work", "Lists/Rust", "Entw\xc3\xbcrfe"},
			"Work, Lists/Rust, Entw\xc3\xbcrfe", {"Work", "Lists/Rust", "Entw\xc3\xbcrfe"}},
		{"Work,Work, Work", {"Work"}, "Work", {"Work"}},
		// Only the INBOX's name ignores case.
		{"inbox,Work,INBOX,work,Inbox", {"INBOX", "Work", "work"}, "INBOX, Work, work",
			{"INBOX", "Work", "work"}},
		{"My Folder, a b ", {"My Folder", "a b"}, "My Folder, a b", {"My Folder", "a b"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		Names names = folderList::split(c.text);
		EXPECT_EQ(names, c.names);
		BString joined = folderList::joined(names);
		EXPECT_STREQ(joined.String(), c.joined);
		EXPECT_EQ(folderList::split(joined.String()), names) << "read back as saved";
		EXPECT_EQ(folderList::watched(names), c.watched);
	}
}

}  // namespace
