/*
 * Keeps two identifier lists in one file per mailbox. The same name from nameFor() has to be used
 * to read, write and remove it; format() makes the bytes that write() stores, and read() hands the
 * file's bytes to parse(). Reading reports no errors: whatever goes wrong, the caller gets empty
 * lists.
 */
#include "identifierCache.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <LayerAtomicFile.h>
#include <LayerChecksum.h>

#include <cstring>

namespace {

const char kMagic[] = "PelkIDs2";
// The first form, without the unseen-new identifiers.
const char kFirstMagic[] = "PelkIDs1";
const size_t kMagicLength = sizeof kMagic - 1;
// A cache file larger than this is taken for damaged, not read into memory.
const off_t kLargestFile = 512 * 1024 * 1024;

// Lowest byte first, whatever the machine's own order: 258 is written as 02 01 00 00.
void
AppendNumber(std::string* bytes, uint32 number)
{
	for (int shift = 0; shift < 32; shift += 8)
		bytes->push_back((char)((number >> shift) & 0xff));
}

bool
TakeNumber(const char** bytes, const char* end, uint32* number)
{
	if (end - *bytes < 4)
		return false;
	const unsigned char* at = reinterpret_cast<const unsigned char*>(*bytes);
	*number = (uint32)at[0] | (uint32)at[1] << 8 | (uint32)at[2] << 16 | (uint32)at[3] << 24;
	*bytes += 4;
	return true;
}

void
AppendList(std::string* bytes, const identifierList& list)
{
	AppendNumber(bytes, (uint32)list.count());
	for (int32 i = 0; i < list.count(); i++) {
		int32 length = 0;
		const char* identifier = list.itemAt(i, &length);
		AppendNumber(bytes, (uint32)length);
		bytes->append(identifier, (size_t)length);
	}
}

bool
TakeList(const char** bytes, const char* end, identifierList* list)
{
	uint32 count = 0;
	if (!TakeNumber(bytes, end, &count))
		return false;
	for (uint32 i = 0; i < count; i++) {
		uint32 size = 0;
		// The length is compared with the bytes left before anything is taken, so a damaged one
		// cannot lead past the end. Identifiers read before the damage stay in the list; parse()
		// clears them.
		if (!TakeNumber(bytes, end, &size) || (size_t)(end - *bytes) < size)
			return false;
		list->append(*bytes, (int32)size);
		*bytes += size;
	}
	return true;
}

}  // namespace

BString
identifierCache::nameFor(int32 protocol, const BString& host, const BString& user)
{
	std::string key;
	for (int shift = 24; shift >= 0; shift -= 8)
		key.push_back((char)((protocol >> shift) & 0xff));
	// The NUL keeps the parts apart: without it host "ab" with user "c" would share a file with
	// host "a" and user "bc".
	key.push_back('\0');
	key.append(host.String(), host.Length());
	key.push_back('\0');
	key.append(user.String(), user.Length());
	return sha256_hex(key.data(), key.size());
}

BPath
identifierCache::pathOf(const BString& name, bool createFolder)
{
	BPath path;
	// Only writing creates folders; reading and removing leave the disk as it is when there is no
	// cache yet.
	if (find_directory(B_USER_CACHE_DIRECTORY, &path, createFolder) != B_OK)
		return BPath();
	path.Append("pelk");
	if (createFolder && create_directory(path.Path(), 0700) != B_OK)
		return BPath();
	path.Append(name.String());
	return path;
}

void
identifierCache::read(const BString& name, identifierList* list, identifierList* unseen)
{
	identifierList unseenRead;
	if (unseen == NULL)
		unseen = &unseenRead;
	list->clear();
	unseen->clear();
	BFile file(pathOf(name, false).Path(), B_READ_ONLY);
	off_t size = 0;
	// The size is tested before the buffer is made, so a huge file costs no memory.
	if (file.InitCheck() != B_OK || file.GetSize(&size) != B_OK || size > kLargestFile)
		return;
	std::string bytes((size_t)size, '\0');
	if (file.Read(bytes.data(), bytes.size()) != (ssize_t)bytes.size())
		return;
	parse(bytes.data(), bytes.size(), list, unseen);
}

status_t
identifierCache::write(const BString& name, const std::string& bytes)
{
	BPath path = pathOf(name, true);
	if (path.InitCheck() != B_OK)
		return B_ERROR;
	return write_file_atomically(path.Path(), bytes.data(), bytes.size(), 0600);
}

void
identifierCache::remove(const BString& name)
{
	BPath path = pathOf(name, false);
	if (path.InitCheck() == B_OK)
		BEntry(path.Path()).Remove();
}

std::string
identifierCache::format(const identifierList& list, const identifierList& unseen)
{
	std::string bytes(kMagic, kMagicLength);
	// The exact size: the magic, two 4-byte counts, the identifiers, and 4 bytes of length for
	// each. One identifier of 3 bytes and no unseen-new ones take 8 + 8 + 3 + 4 = 23 bytes.
	bytes.reserve(kMagicLength + 8 + list.byteCount() + unseen.byteCount()
		+ 4 * (size_t)(list.count() + unseen.count()));
	AppendList(&bytes, list);
	AppendList(&bytes, unseen);
	return bytes;
}

bool
identifierCache::parse(const char* bytes, size_t length, identifierList* list,
	identifierList* unseen)
{
	list->clear();
	unseen->clear();
	const char* end = bytes + length;
	if (length < kMagicLength)
		return false;
	bool first = memcmp(bytes, kFirstMagic, kMagicLength) == 0;
	if (!first && memcmp(bytes, kMagic, kMagicLength) != 0)
		return false;
	bytes += kMagicLength;
	// The order matters, as each call moves bytes forward. Ending exactly at end is what refuses a
	// file with something after its lists.
	bool whole =
		TakeList(&bytes, end, list) && (first || TakeList(&bytes, end, unseen)) && bytes == end;
	if (!whole) {
		list->clear();
		unseen->clear();
	}
	return whole;
}
