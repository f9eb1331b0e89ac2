// IMAP identifiers "FOLDER/UIDVALIDITY.UID": made from a folder's listing,
// their folder and UIDVALIDITY read back (folders with "/" in them
// included), a folder's own picked out of a mailbox's, and the identifiers
// of before folders given the INBOX's.
#include <identifierList.h>
#include <imapIdentifier.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

identifierList
ListOf(const Texts& ids)
{
	identifierList list;
	for (const std::string& id : ids)
		list.append(id.data(), (int32)id.size());
	return list;
}

Texts
TextsOf(const identifierList& list)
{
	Texts ids;
	for (int32 i = 0; i < list.count(); i++)
		ids.push_back(list.stringAt(i).String());
	return ids;
}

TEST(ImapIdentifier, MadeAndReadBack)
{
	identifierList list;
	// 4294967295 is the largest uint32, so a UIDVALIDITY handled as signed would show here. The
	// second call must leave the first one's two identifiers in place.
	imapIdentifier::append("Lists/Rust", 4294967295u, {1, 42}, &list);
	imapIdentifier::append("INBOX", 7, {3}, &list);
	EXPECT_EQ(TextsOf(list),
		(Texts{"Lists/Rust/4294967295.1", "Lists/Rust/4294967295.42", "INBOX/7.3"}));
	// The folder ends at the last slash, so a name with a slash of its own comes back whole.
	// Without a slash the folder is empty but the number is still read; a UIDVALIDITY that is no
	// number gives 0 and leaves the folder readable.
	struct {
		std::string id;
		std::string folder;
		uint32 validity;
	} cases[] = {
		{"Lists/Rust/4294967295.42", "Lists/Rust", 4294967295u},
		{"INBOX/7.3", "INBOX", 7},
		{"Entw\xc3\xbcrfe/12.1", "Entw\xc3\xbcrfe", 12},
		{"7.3", "", 7},
		{"Work/x.3", "Work", 0},
		{"", "", 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.id);
		EXPECT_EQ(imapIdentifier::folderOf(c.id.data(), (int32)c.id.size()), c.folder);
		EXPECT_EQ(imapIdentifier::validityOf(c.id.data(), (int32)c.id.size()), c.validity);
	}
}

TEST(ImapIdentifier, AFoldersOwnArePickedOut)
{
	// Lists is a folder and also the start of Lists/Rust, so matching on the prefix "Lists/" alone
	// would pick Lists/Rust/5.1 too. The identifiers are interleaved to show that the picked ones
	// keep their order.
	identifierList all = ListOf(
		{"INBOX/7.1", "Lists/3.1", "Lists/Rust/5.1", "Lists/3.2", "Work/9.1", "Lists/Rust/5.2"});
	struct {
		const char* folder;
		Texts ids;
	} cases[] = {
		{"Lists", {"Lists/3.1", "Lists/3.2"}},
		{"Lists/Rust", {"Lists/Rust/5.1", "Lists/Rust/5.2"}},
		{"INBOX", {"INBOX/7.1"}},
		{"Nope", {}},
	};
	for (const auto& c : cases) {
		identifierList picked;
		imapIdentifier::appendFolder(all, c.folder, &picked);
		EXPECT_EQ(TextsOf(picked), c.ids) << c.folder;
	}
}

TEST(ImapIdentifier, ThoseOfBeforeFoldersAreTheInboxs)
{
	struct {
		const char* name;
		Texts before;
		Texts after;
	} cases[] = {
		{"before folders", {"7.1", "7.2"}, {"INBOX/7.1", "INBOX/7.2"}},
		{"already with folders", {"INBOX/7.1", "Work/3.4"}, {"INBOX/7.1", "Work/3.4"}},
		{"none", {}, {}},
	};
	for (const auto& c : cases) {
		// The list is rewritten in place. Identifiers that already name a folder stay as they are,
		// so upgrading twice does no harm.
		identifierList list = ListOf(c.before);
		imapIdentifier::upgrade(&list);
		EXPECT_EQ(TextsOf(list), c.after) << c.name;
	}
}

}  // namespace
