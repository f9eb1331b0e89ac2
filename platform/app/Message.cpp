// BMessage fields and the flattened format.
//
// A message keeps its fields in creation order; each field holds its items
// as byte strings. Strings are kept with a terminating NUL so FindString can
// hand out a pointer; nested messages are kept flattened, so copying a
// message copies bytes and never recurses.
//
// Unflatten trusts no count or size: every length is checked against the
// bytes that remain before anything is read or allocated, and a nested
// message is checked whole (to a fixed depth) before it is taken.
//
// The delivery half of BMessage (replies, return address, the state a looper
// attaches) lives with the loopers, in the app kit's own files.
#include <Message.h>

#include <Entry.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// read_le32 and append_le32 copy bytes without swapping, and items go out as they lie in memory,
// so a big-endian host would write another format.
static_assert(std::endian::native == std::endian::little,
	"the flattened format stores item data in the host's (little-endian) order");

namespace {

const char kMagic[4] = {'P', 'l', 'k', 'M'};
const uint32 kVersion = 1;
// magic, version, total size, what, field count
const size_t kHeaderSize = 20;
// Messages nested deeper than this are damaged data, not messages.
const int kMaxNesting = 32;
// A stream is read in pieces of this size, so a size that the stream's
// header announces but never delivers costs no more than one piece.
const size_t kStreamChunk = 64 * 1024;

// Copies instead of casting the pointer, because numbers follow names and items of any length and
// so may sit at unaligned addresses.
uint32
read_le32(const char* bytes)
{
	uint32 value;
	memcpy(&value, bytes, sizeof(value));
	return value;
}

void
append_le32(std::string& out, uint32 value)
{
	out.append((const char*)&value, sizeof(value));
}

// The size every item of a type must have, or 0 when items vary in size.
size_t
fixed_size_of(type_code type)
{
	// IsValidItem holds items to these sizes, and find_value and item_value then copy sizeof(T)
	// bytes without looking at the length. A size here must therefore match the C++ type used for
	// it, or those copies read past the item. Strings, refs, messages and types unknown here fall
	// to 0.
	switch (type) {
		case B_BOOL_TYPE:
		case B_CHAR_TYPE:
		case B_INT8_TYPE:
		case B_UINT8_TYPE: return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE: return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_RGB_COLOR_TYPE: return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_POINTER_TYPE:
		case B_POINT_TYPE: return 8;
		case B_RECT_TYPE: return 16;
		default: return 0;
	}
}

// Strings are kept with their NUL but flattened without it.
size_t
flattened_item_size(type_code type, const std::string& item)
{
	// A stored string has at least its NUL, so the subtraction cannot wrap. "hi" is stored as 3
	// bytes and flattened as 2.
	return type == B_STRING_TYPE ? item.size() - 1 : item.size();
}

std::string
type_text(type_code type)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8) {
		char c = char((type >> shift) & 0xFF);
		text += (c >= 0x20 && c < 0x7F) ? c : '.';
	}
	return text;
}

// An item as the caller gives it, in its stored form: a string gets its NUL
// unless it came with one.
std::string
stored_item(type_code type, const void* data, ssize_t size)
{
	std::string item((const char*)data, (size_t)size);
	// "hi" given as 2 bytes or as 3 with its NUL ends up as the same 3 bytes, and an empty string
	// as a single NUL.
	if (type == B_STRING_TYPE && (item.empty() || item.back() != '\0'))
		item.push_back('\0');
	return item;
}

// Bounds-checked reading of a flattened message.
class Reader {
public:
	Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

	bool ReadUInt32(uint32* value)
	{
		const char* bytes;
		if (!ReadBytes(sizeof(*value), &bytes))
			return false;
		*value = read_le32(bytes);
		return true;
	}

	// Hands out a pointer into the caller's buffer, not a copy, so it is valid as long as that
	// buffer is. The size is compared with what is left before the pointer moves, so a damaged
	// length such as 0xFFFFFFFF fails here and consumes nothing.
	bool ReadBytes(size_t size, const char** bytes)
	{
		if (size > fLeft)
			return false;
		*bytes = fData;
		fData += size;
		fLeft -= size;
		return true;
	}

	size_t Left() const { return fLeft; }

private:
	const char* fData;
	size_t fLeft;
};

}  // namespace

// A field in a message has at least one item: Add creates it together with its first, RemoveData
// drops it with its last, and a flattened field that announces zero items leaves nothing behind.
// All items share the field's type.
struct BMessage::Field {
	std::string name;
	type_code type;
	std::vector<std::string> items;
};

// The field list and the code that reads, checks, writes and prints it. Names are unique in the
// list, since Add extends an existing field and Rename refuses a taken name. Pointers from Find go
// stale once a field is added or removed, because the vector may move its elements.
struct BMessage::Fields {
	std::vector<Field> list;

	Field* Find(const char* name);
	const Field* Find(const char* name) const;
	status_t Add(const char* name, type_code type, std::string item);
	status_t Parse(const char* data, size_t size, int depth, uint32* what);
	status_t ParseField(Reader& reader, int depth);
	static bool IsWholeMessage(const char* data, size_t size, int depth);
	static bool IsValidItem(type_code type, const char* data, size_t size, int depth);
	size_t FlattenedSize() const;
	void Write(std::string& out, uint32 what) const;
	void Print(std::string& out, int depth) const;
	static void PrintItem(std::string& out, type_code type, const std::string& item, int depth);
};

BMessage::Field*
BMessage::Fields::Find(const char* name)
{
	for (Field& field : list) {
		if (field.name == name)
			return &field;
	}
	return NULL;
}

const BMessage::Field*
BMessage::Fields::Find(const char* name) const
{
	return const_cast<Fields*>(this)->Find(name);
}

// Appends one item, in its stored form, creating the field on its first
// item. The caller has checked the item.
status_t
BMessage::Fields::Add(const char* name, type_code type, std::string item)
{
	Field* field = Find(name);
	if (field == NULL) {
		list.push_back(Field{name, type, {}});
		field = &list.back();
	} else if (field->type != type) {
		return B_BAD_TYPE;
	}
	field->items.push_back(std::move(item));
	return B_OK;
}

// B_BAD_VALUE when the bytes are no message of this format; B_BAD_DATA when
// it is cut short or damaged, with the items read whole before that kept.
status_t
BMessage::Fields::Parse(const char* data, size_t size, int depth, uint32* what)
{
	// The length test comes first because the magic and the version lie in bytes 0 to 7. Data that
	// fails here leaves *what untouched, which Unflatten relies on to report 0.
	if (size < 8 || memcmp(data, kMagic, sizeof(kMagic)) != 0 || read_le32(data + 4) != kVersion) {
		return B_BAD_VALUE;
	}
	if (size < kHeaderSize)
		return B_BAD_DATA;
	uint32 totalSize = read_le32(data + 8);
	*what = read_le32(data + 12);
	uint32 fieldCount = read_le32(data + 16);
	if (totalSize < kHeaderSize)
		return B_BAD_DATA;

	// Both numbers are at least 20 by now, so the subtraction cannot wrap. With 100 bytes given
	// and a total of 60, 40 bytes are parsed and the 40 after the message are ignored; with 50
	// given and a total of 60, 30 are parsed and the result is B_BAD_DATA even if the fields in
	// them are whole.
	Reader reader(data + kHeaderSize, std::min(size, (size_t)totalSize) - kHeaderSize);
	// An inflated count costs little: a field takes at least 12 bytes, so the loop ends at the
	// first read that finds too few left.
	for (uint32 i = 0; i < fieldCount; i++) {
		status_t status = ParseField(reader, depth);
		if (status != B_OK)
			return status;
	}
	// Cut short, or bytes inside the message that no field accounts for.
	if (size < totalSize || reader.Left() != 0)
		return B_BAD_DATA;
	return B_OK;
}

status_t
BMessage::Fields::ParseField(Reader& reader, int depth)
{
	uint32 type;
	uint32 nameLength;
	const char* nameBytes;
	uint32 count;
	// The || chain reads in the order of the format: type, name length, name, item count. It stops
	// at the first part that does not fit, so later values are not used unset.
	if (!reader.ReadUInt32(&type) || !reader.ReadUInt32(&nameLength)
		|| !reader.ReadBytes(nameLength, &nameBytes) || !reader.ReadUInt32(&count)) {
		return B_BAD_DATA;
	}
	std::string name(nameBytes, nameLength);
	// Fields are looked up by C string, so a name holding a NUL would match under its first part:
	// a, NUL, b would pass for a.
	if (name.find('\0') != std::string::npos)
		return B_BAD_DATA;
	// A name that appears twice with one type has its items joined in a single field; a second
	// type is damage. Settling this before the loop is also why the result of Add below needs no
	// check.
	const Field* existing = Find(name.c_str());
	if (existing != NULL && existing->type != type)
		return B_BAD_DATA;

	for (uint32 i = 0; i < count; i++) {
		uint32 itemSize;
		const char* item;
		if (!reader.ReadUInt32(&itemSize) || !reader.ReadBytes(itemSize, &item)
			|| !IsValidItem(type, item, itemSize, depth)) {
			return B_BAD_DATA;
		}
		std::string stored(item, itemSize);
		if (type == B_STRING_TYPE)
			stored.push_back('\0');
		Add(name.c_str(), type, std::move(stored));
	}
	return B_OK;
}

// True when the bytes are one whole, undamaged message of exactly that size
// that may sit at this depth.
bool
BMessage::Fields::IsWholeMessage(const char* data, size_t size, int depth)
{
	// The size test precedes the read at offset 8. The announced total must equal the item's size
	// exactly, so unlike a top-level buffer a nested message may have no bytes after it.
	if (depth > kMaxNesting || size < kHeaderSize || read_le32(data + 8) != size)
		return false;
	// Parsed into a throwaway list just to check it; the item itself stays flattened. Parse calls
	// back into IsValidItem for messages inside this one, and the depth test above bounds that
	// recursion.
	Fields nested;
	uint32 what;
	return nested.Parse(data, size, depth, &what) == B_OK;
}

bool
BMessage::Fields::IsValidItem(type_code type, const char* data, size_t size, int depth)
{
	size_t fixedSize = fixed_size_of(type);
	if (fixedSize != 0)
		return size == fixedSize;
	// The callers adding to a message pass depth 0, so a message put in directly is checked at
	// depth 1 and the deepest one accepted is at depth 32.
	if (type == B_MESSAGE_TYPE)
		return IsWholeMessage(data, size, depth + 1);
	return true;
}

size_t
BMessage::Fields::FlattenedSize() const
{
	size_t size = kHeaderSize;
	for (const Field& field : list) {
		// The 12 bytes are the type, the name length and the item count; the 4 below is an item's
		// length. One int32 in a field named "n" makes 20 + 12 + 1 + 4 + 4 = 41 bytes.
		size += 12 + field.name.size();
		for (const std::string& item : field.items)
			size += 4 + flattened_item_size(field.type, item);
	}
	return size;
}

void
BMessage::Fields::Write(std::string& out, uint32 what) const
{
	// Appends to out, and must stay in step with FlattenedSize: that figure goes into the header
	// as the total, and Parse rejects a message whose fields do not fill it exactly.
	out.reserve(out.size() + FlattenedSize());
	out.append(kMagic, sizeof(kMagic));
	append_le32(out, kVersion);
	append_le32(out, (uint32)FlattenedSize());
	append_le32(out, what);
	append_le32(out, (uint32)list.size());
	for (const Field& field : list) {
		append_le32(out, field.type);
		append_le32(out, (uint32)field.name.size());
		out += field.name;
		append_le32(out, (uint32)field.items.size());
		for (const std::string& item : field.items) {
			size_t size = flattened_item_size(field.type, item);
			append_le32(out, (uint32)size);
			out.append(item, 0, size);
		}
	}
}

namespace {

std::string
what_text(uint32 what)
{
	std::string text = type_text(what);
	// A dot means some byte may not be printable, so the number is shown instead. A code with a
	// real dot in it goes the same way: 0x412E4243 is printed in hex, not as 'A.BC'.
	if (text.find('.') == std::string::npos)
		return "'" + text + "'";
	char number[16];
	snprintf(number, sizeof(number), "0x%08x", what);
	return number;
}

template <typename T>
T
item_value(const std::string& item)
{
	T value;
	memcpy(&value, item.data(), sizeof(T));
	return value;
}

}  // namespace

void
BMessage::Fields::PrintItem(std::string& out, type_code type, const std::string& item, int depth)
{
	char text[128];
	switch (type) {
		case B_BOOL_TYPE: out += item[0] ? "true" : "false"; return;
		case B_INT8_TYPE:
		case B_CHAR_TYPE: out += std::to_string(item_value<int8>(item)); return;
		case B_UINT8_TYPE: out += std::to_string(item_value<uint8>(item)); return;
		case B_INT16_TYPE: out += std::to_string(item_value<int16>(item)); return;
		case B_UINT16_TYPE: out += std::to_string(item_value<uint16>(item)); return;
		case B_INT32_TYPE: out += std::to_string(item_value<int32>(item)); return;
		case B_UINT32_TYPE: out += std::to_string(item_value<uint32>(item)); return;
		case B_INT64_TYPE: out += std::to_string(item_value<int64>(item)); return;
		case B_UINT64_TYPE: out += std::to_string(item_value<uint64>(item)); return;
		case B_FLOAT_TYPE: snprintf(text, sizeof(text), "%g", item_value<float>(item)); break;
		case B_DOUBLE_TYPE: snprintf(text, sizeof(text), "%g", item_value<double>(item)); break;
		case B_POINTER_TYPE:
			snprintf(text, sizeof(text), "0x%llx", (unsigned long long)item_value<uint64>(item));
			break;
		case B_POINT_TYPE: {
			BPoint point = item_value<BPoint>(item);
			snprintf(text, sizeof(text), "(%g, %g)", point.x, point.y);
			break;
		}
		case B_RECT_TYPE: {
			BRect rect = item_value<BRect>(item);
			snprintf(text, sizeof(text), "(%g, %g, %g, %g)", rect.left, rect.top, rect.right,
				rect.bottom);
			break;
		}
		case B_STRING_TYPE: out += '"' + std::string(item.c_str()) + '"'; return;
		case B_REF_TYPE: out += "ref \"" + item + '"'; return;
		case B_MESSAGE_TYPE: {
			// The item is flattened, so it is rebuilt to be printed. Its fields print at this
			// depth, one step further in than the field that holds it, and the closing brace lines
			// up with that field.
			BMessage nested;
			nested.Unflatten(item.data(), (ssize_t)item.size());
			out += "BMessage(" + what_text(nested.what) + ") {\n";
			nested.fFields->Print(out, depth);
			out += std::string((size_t)depth * 4, ' ') + '}';
			return;
		}
		default: snprintf(text, sizeof(text), "%zu bytes", item.size()); break;
	}
	out += text;
}

void
BMessage::Fields::Print(std::string& out, int depth) const
{
	std::string indent((size_t)depth * 4 + 4, ' ');
	for (const Field& field : list) {
		out += indent + field.name + " (" + type_text(field.type) + ", "
			+ std::to_string(field.items.size()) + "):";
		for (const std::string& item : field.items) {
			out += ' ';
			PrintItem(out, field.type, item, depth + 1);
		}
		out += '\n';
	}
}

BMessage::BMessage() : BMessage(0)
{
}

BMessage::BMessage(uint32 what) : what(what), fFields(std::make_unique<Fields>())
{
}

// A copy has the fields, not the delivery state: it is a new message.
BMessage::BMessage(const BMessage& other)
	: what(other.what),
	  fFields(std::make_unique<Fields>(*other.fFields))
{
}

BMessage::~BMessage() = default;

BMessage&
BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		what = other.what;
		*fFields = *other.fFields;
		// The target may have had its own delivery state; it belonged to the message just
		// overwritten. Assigning a message to itself skips this and keeps it.
		fDelivery.reset();
	}
	return *this;
}

// Fields.

status_t
BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	const Field* field = name != NULL ? fFields->Find(name) : NULL;
	if (type != NULL)
		*type = field != NULL ? field->type : 0;
	if (count != NULL)
		*count = field != NULL ? (int32)field->items.size() : 0;
	if (name == NULL)
		return B_BAD_VALUE;
	return field != NULL ? B_OK : B_NAME_NOT_FOUND;
}

status_t
BMessage::GetInfo(type_code type, int32 index, char** name, type_code* typeFound,
	int32* count) const
{
	const Field* found = NULL;
	int32 matching = 0;
	for (const Field& field : fFields->list) {
		if (type != B_ANY_TYPE && field.type != type)
			continue;
		// index counts matching fields, not all fields. With a and c of int32 and b a string,
		// asking for int32 at index 1 finds c, index 2 gives B_BAD_INDEX, and float at index 0
		// gives B_BAD_TYPE. A negative index matches nothing.
		if (matching++ == index)
			found = &field;
	}
	// The name points into this message's own storage and must not be written through or kept past
	// a change to its fields.
	if (name != NULL)
		*name = found != NULL ? const_cast<char*>(found->name.c_str()) : NULL;
	if (typeFound != NULL)
		*typeFound = found != NULL ? found->type : 0;
	if (count != NULL)
		*count = found != NULL ? (int32)found->items.size() : 0;
	if (found != NULL)
		return B_OK;
	return matching == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

int32
BMessage::CountNames(type_code type) const
{
	return (int32)std::count_if(fFields->list.begin(), fFields->list.end(),
		[type](const Field& field) { return type == B_ANY_TYPE || field.type == type; });
}

bool
BMessage::IsEmpty() const
{
	return fFields->list.empty();
}

status_t
BMessage::RemoveName(const char* name)
{
	if (name == NULL)
		return B_BAD_VALUE;
	auto& list = fFields->list;
	auto found = std::find_if(list.begin(), list.end(),
		[name](const Field& field) { return field.name == name; });
	if (found == list.end())
		return B_NAME_NOT_FOUND;
	list.erase(found);
	return B_OK;
}

// Removing a field's last item removes the field.
status_t
BMessage::RemoveData(const char* name, int32 index)
{
	if (name == NULL)
		return B_BAD_VALUE;
	Field* field = fFields->Find(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (index < 0 || index >= (int32)field->items.size())
		return B_BAD_INDEX;
	field->items.erase(field->items.begin() + index);
	// RemoveName erases the element that field points to, so field must not be used after this.
	if (field->items.empty())
		RemoveName(name);
	return B_OK;
}

status_t
BMessage::MakeEmpty()
{
	fFields->list.clear();
	return B_OK;
}

status_t
BMessage::Rename(const char* oldName, const char* newName)
{
	if (oldName == NULL || newName == NULL)
		return B_BAD_VALUE;
	Field* field = fFields->Find(oldName);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	// Comes before the test for a taken name, which would otherwise find this very field and
	// answer B_NAME_IN_USE.
	if (strcmp(oldName, newName) == 0)
		return B_OK;
	if (fFields->Find(newName) != NULL)
		return B_NAME_IN_USE;
	field->name = newName;
	return B_OK;
}

// Written with one call, so lines of messages printed by other threads do
// not mix with this one's.
void
BMessage::PrintToStream() const
{
	std::string out = "BMessage(" + what_text(what) + ") {\n";
	fFields->Print(out, 0);
	out += "}\n";
	fwrite(out.data(), 1, out.size(), stdout);
	fflush(stdout);
}

// Adding.

status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool /*isFixedSize*/, int32 /*count*/)
{
	// NULL data is allowed with zero bytes, which for a string stores an empty one. B_ANY_TYPE is
	// a search wildcard and cannot be the type of an item added here.
	if (name == NULL || type == B_ANY_TYPE || numBytes < 0 || (data == NULL && numBytes > 0))
		return B_BAD_VALUE;
	// Two bytes offered as an int32 fail here with B_BAD_VALUE. An int32 of the right size for a
	// field that holds strings gets past this and fails in Add with B_BAD_TYPE.
	if (!Fields::IsValidItem(type, (const char*)data, (size_t)numBytes, 0))
		return B_BAD_VALUE;
	// stored_item copies the bytes before Add touches the list, so data may point into this same
	// message.
	return fFields->Add(name, type, stored_item(type, data, numBytes));
}

status_t
BMessage::AddBool(const char* name, bool value)
{
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, sizeof(byte));
}

status_t
BMessage::AddInt8(const char* name, int8 value)
{
	return AddData(name, B_INT8_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddInt16(const char* name, int16 value)
{
	return AddData(name, B_INT16_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddDouble(const char* name, double value)
{
	return AddData(name, B_DOUBLE_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	return AddData(name, B_STRING_TYPE, string, (ssize_t)strlen(string) + 1);
}

status_t
BMessage::AddString(const char* name, const BString& string)
{
	return AddData(name, B_STRING_TYPE, string.String(), string.Length() + 1);
}

status_t
BMessage::AddPointer(const char* name, const void* pointer)
{
	// Widened to 64 bits so the item has 8 bytes on 32-bit hosts too. The message holds just the
	// address and does nothing to keep what it points to alive.
	uint64 value = (uint64)(uintptr_t)pointer;
	return AddData(name, B_POINTER_TYPE, &value, sizeof(value));
}

status_t
BMessage::AddPoint(const char* name, BPoint point)
{
	return AddData(name, B_POINT_TYPE, &point, sizeof(point));
}

status_t
BMessage::AddRect(const char* name, BRect rect)
{
	return AddData(name, B_RECT_TYPE, &rect, sizeof(rect));
}

// An entry_ref travels as its absolute path.
status_t
BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == NULL || ref->path() == NULL)
		return B_BAD_VALUE;
	// The path goes in without its NUL, unlike a string item, so readers must terminate it
	// themselves as FindRef does.
	return AddData(name, B_REF_TYPE, ref->path(), (ssize_t)strlen(ref->path()));
}

status_t
BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	std::string flat;
	// The flat copy is finished before the field list changes, so a message may be added to
	// itself, and later changes to the original do not reach the copy. One with 32 levels of
	// messages below it would exceed the nesting limit and is refused with B_BAD_VALUE.
	message->fFields->Write(flat, message->what);
	return AddData(name, B_MESSAGE_TYPE, flat.data(), (ssize_t)flat.size());
}

// Finding.

status_t
BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	// Cleared first, so after any failure the caller sees NULL and 0; the typed finders build on
	// this.
	if (data != NULL)
		*data = NULL;
	if (numBytes != NULL)
		*numBytes = 0;
	if (name == NULL)
		return B_BAD_VALUE;
	const Field* field = fFields->Find(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && type != field->type)
		return B_BAD_TYPE;
	if (index < 0 || index >= (int32)field->items.size())
		return B_BAD_INDEX;
	// The pointer goes straight into the stored item and is good until the message's fields
	// change. The size is that of the stored form, so for the string "hi" it is 3 with the NUL.
	const std::string& item = field->items[(size_t)index];
	if (data != NULL)
		*data = item.data();
	if (numBytes != NULL)
		*numBytes = (ssize_t)item.size();
	return B_OK;
}

status_t
BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

namespace {

// Copies a fixed-size item into value, or sets value to T() on any error.
template <typename T>
status_t
find_value(const BMessage& message, const char* name, type_code type, int32 index, T* value)
{
	const void* data;
	status_t status = message.FindData(name, type, index, &data, NULL);
	// A NULL value still runs the search, so the caller learns of a missing field first;
	// B_BAD_VALUE is for an item that was found but has nowhere to go.
	if (value == NULL)
		return status == B_OK ? B_BAD_VALUE : status;
	// FindData succeeded with a fixed-size type, so the item is known to hold exactly sizeof(T)
	// bytes.
	if (status == B_OK)
		memcpy((void*)value, data, sizeof(T));
	else
		*value = T();
	return status;
}

}  // namespace

status_t
BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	// Read as a byte and then compared, because flattened data can hold a value other than 0 and
	// 1, such as 2, which is no valid bool.
	uint8 byte = 0;
	status_t status = find_value(*this, name, B_BOOL_TYPE, index, &byte);
	if (value != NULL)
		*value = byte != 0;
	return status;
}

status_t
BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t
BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return find_value(*this, name, B_INT8_TYPE, index, value);
}

status_t
BMessage::FindInt8(const char* name, int8* value) const
{
	return FindInt8(name, 0, value);
}

status_t
BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return find_value(*this, name, B_INT16_TYPE, index, value);
}

status_t
BMessage::FindInt16(const char* name, int16* value) const
{
	return FindInt16(name, 0, value);
}

status_t
BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return find_value(*this, name, B_INT32_TYPE, index, value);
}

status_t
BMessage::FindInt32(const char* name, int32* value) const
{
	return FindInt32(name, 0, value);
}

status_t
BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return find_value(*this, name, B_INT64_TYPE, index, value);
}

status_t
BMessage::FindInt64(const char* name, int64* value) const
{
	return FindInt64(name, 0, value);
}

status_t
BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return find_value(*this, name, B_FLOAT_TYPE, index, value);
}

status_t
BMessage::FindFloat(const char* name, float* value) const
{
	return FindFloat(name, 0, value);
}

status_t
BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return find_value(*this, name, B_DOUBLE_TYPE, index, value);
}

status_t
BMessage::FindDouble(const char* name, double* value) const
{
	return FindDouble(name, 0, value);
}

status_t
BMessage::FindString(const char* name, int32 index, const char** string) const
{
	const void* data;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, NULL);
	// FindData has set data to NULL on failure, so string gets NULL then. Otherwise it points into
	// the message and lives until its fields change.
	if (string != NULL)
		*string = (const char*)data;
	return status;
}

status_t
BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindString(const char* name, int32 index, BString* string) const
{
	const char* text;
	status_t status = FindString(name, index, &text);
	if (string != NULL)
		string->SetTo(text);
	return status;
}

status_t
BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

status_t
BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	uint64 value = 0;
	status_t status = find_value(*this, name, B_POINTER_TYPE, index, &value);
	if (pointer != NULL)
		*pointer = (void*)(uintptr_t)value;
	return status;
}

status_t
BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t
BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	return find_value(*this, name, B_POINT_TYPE, index, point);
}

status_t
BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindPoint(name, 0, point);
}

status_t
BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	return find_value(*this, name, B_RECT_TYPE, index, rect);
}

status_t
BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindRect(name, 0, rect);
}

status_t
BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_REF_TYPE, index, &data, &size);
	if (ref == NULL)
		return status == B_OK ? B_BAD_VALUE : status;
	*ref = entry_ref();
	if (status != B_OK)
		return status;
	return ref->set_path(std::string((const char*)data, (size_t)size).c_str());
}

status_t
BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t
BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (message == NULL)
		return status == B_OK ? B_BAD_VALUE : status;
	if (status != B_OK) {
		message->what = 0;
		message->MakeEmpty();
		return status;
	}
	// A copy, so a message may be found into itself.
	std::string flat((const char*)data, (size_t)size);
	return message->Unflatten(flat.data(), (ssize_t)flat.size());
}

status_t
BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

const char*
BMessage::FindString(const char* name, int32 index) const
{
	const char* string;
	FindString(name, index, &string);
	return string;
}

int8
BMessage::FindInt8(const char* name, int32 index) const
{
	// Set by FindInt8 on failure too, so 0 is returned then. A stored 0 looks the same; use the
	// form with a status to tell them apart.
	int8 value;
	FindInt8(name, index, &value);
	return value;
}

int32
BMessage::FindInt32(const char* name, int32 index) const
{
	int32 value;
	FindInt32(name, index, &value);
	return value;
}

int64
BMessage::FindInt64(const char* name, int32 index) const
{
	int64 value;
	FindInt64(name, index, &value);
	return value;
}

bool
BMessage::FindBool(const char* name, int32 index) const
{
	bool value;
	FindBool(name, index, &value);
	return value;
}

bool
BMessage::HasData(const char* name, type_code type, int32 index) const
{
	return FindData(name, type, index, NULL, NULL) == B_OK;
}

bool
BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

bool
BMessage::HasInt32(const char* name, int32 index) const
{
	return HasData(name, B_INT32_TYPE, index);
}

bool
BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}

bool
BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

// Replacing.

status_t
BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	if (name == NULL || numBytes < 0 || (data == NULL && numBytes > 0))
		return B_BAD_VALUE;
	// Unlike AddData, this does not create a field or append an item: index 2 in a field of two
	// items is B_BAD_INDEX. Failures leave the old item in place.
	Field* field = fFields->Find(name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (type != field->type)
		return B_BAD_TYPE;
	if (index < 0 || index >= (int32)field->items.size())
		return B_BAD_INDEX;
	if (!Fields::IsValidItem(type, (const char*)data, (size_t)numBytes, 0))
		return B_BAD_VALUE;
	// The new item is built before the old one is let go, so data may point into the item it
	// replaces.
	field->items[(size_t)index] = stored_item(type, data, numBytes);
	return B_OK;
}

status_t
BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	uint8 byte = value ? 1 : 0;
	return ReplaceData(name, B_BOOL_TYPE, index, &byte, sizeof(byte));
}

status_t
BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t
BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
	return ReplaceData(name, B_INT8_TYPE, index, &value, sizeof(value));
}

status_t
BMessage::ReplaceInt8(const char* name, int8 value)
{
	return ReplaceInt8(name, 0, value);
}

status_t
BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, index, &value, sizeof(value));
}

status_t
BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceInt32(name, 0, value);
}

status_t
BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
	return ReplaceData(name, B_INT64_TYPE, index, &value, sizeof(value));
}

status_t
BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceInt64(name, 0, value);
}

status_t
BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
	return ReplaceData(name, B_FLOAT_TYPE, index, &value, sizeof(value));
}

status_t
BMessage::ReplaceFloat(const char* name, float value)
{
	return ReplaceFloat(name, 0, value);
}

status_t
BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
	return ReplaceData(name, B_DOUBLE_TYPE, index, &value, sizeof(value));
}

status_t
BMessage::ReplaceDouble(const char* name, double value)
{
	return ReplaceDouble(name, 0, value);
}

status_t
BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	return ReplaceData(name, B_STRING_TYPE, index, string, (ssize_t)strlen(string) + 1);
}

status_t
BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t
BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	uint64 value = (uint64)(uintptr_t)pointer;
	return ReplaceData(name, B_POINTER_TYPE, index, &value, sizeof(value));
}

status_t
BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t
BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
	return ReplaceData(name, B_POINT_TYPE, index, &point, sizeof(point));
}

status_t
BMessage::ReplacePoint(const char* name, BPoint point)
{
	return ReplacePoint(name, 0, point);
}

status_t
BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
	return ReplaceData(name, B_RECT_TYPE, index, &rect, sizeof(rect));
}

status_t
BMessage::ReplaceRect(const char* name, BRect rect)
{
	return ReplaceRect(name, 0, rect);
}

status_t
BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	if (ref == NULL || ref->path() == NULL)
		return B_BAD_VALUE;
	return ReplaceData(name, B_REF_TYPE, index, ref->path(), (ssize_t)strlen(ref->path()));
}

status_t
BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t
BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	// The replacement is flattened first, so even this message can replace an item of its own; the
	// copy then holds the old item.
	std::string flat;
	message->fFields->Write(flat, message->what);
	return ReplaceData(name, B_MESSAGE_TYPE, index, flat.data(), (ssize_t)flat.size());
}

status_t
BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

// Flattening.

ssize_t
BMessage::FlattenedSize() const
{
	return (ssize_t)fFields->FlattenedSize();
}

status_t
BMessage::Flatten(char* buffer, ssize_t size) const
{
	size_t needed = fFields->FlattenedSize();
	// The header stores the total in 32 bits, so a larger message could not be described.
	if (needed > UINT32_MAX)
		return B_NO_MEMORY;
	if (buffer == NULL || size < 0 || (size_t)size < needed)
		return B_BAD_VALUE;
	std::string flat;
	fFields->Write(flat, what);
	memcpy(buffer, flat.data(), flat.size());
	return B_OK;
}

status_t
BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (size != NULL)
		*size = 0;
	if (stream == NULL)
		return B_BAD_VALUE;
	if (fFields->FlattenedSize() > UINT32_MAX)
		return B_NO_MEMORY;
	std::string flat;
	fFields->Write(flat, what);
	size_t written = 0;
	while (written < flat.size()) {
		// A stream may take less than it is offered, so writing goes on from where it stopped. If
		// 30 of 41 bytes go out before a failure, size reports 30.
		ssize_t result = stream->Write(flat.data() + written, flat.size() - written);
		if (result <= 0) {
			if (size != NULL)
				*size = (ssize_t)written;
			// A write of 0 bytes counts as failure too; otherwise the loop would not end on a
			// stream that takes nothing more.
			return result < 0 ? (status_t)result : B_ERROR;
		}
		written += (size_t)result;
	}
	if (size != NULL)
		*size = (ssize_t)written;
	return B_OK;
}

// The buffer must hold a whole message: its header tells how long it is.
status_t
BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == NULL)
		return B_BAD_VALUE;
	// Magic and version are compared one after the other, so a buffer of other data is not read
	// past its mismatch. Passing just 4 or 8 bytes on makes the sized Unflatten empty this message
	// and return B_BAD_VALUE by its usual path.
	if (memcmp(flatBuffer, kMagic, sizeof(kMagic)) != 0)
		return Unflatten(flatBuffer, sizeof(kMagic));
	if (read_le32(flatBuffer + 4) != kVersion)
		return Unflatten(flatBuffer, 8);
	return Unflatten(flatBuffer, (ssize_t)read_le32(flatBuffer + 8));
}

status_t
BMessage::Unflatten(const char* flatBuffer, ssize_t size)
{
	// Old contents go first, whatever the outcome, so flatBuffer must not point into this
	// message's own items. The delivery state is left alone.
	what = 0;
	MakeEmpty();
	if (flatBuffer == NULL || size < 0)
		return B_BAD_VALUE;
	uint32 newWhat = 0;
	status_t status = fFields->Parse(flatBuffer, (size_t)size, 0, &newWhat);
	// Assigned on failure too: with B_BAD_DATA, what and the fields read before the damage stay
	// available; if the header was refused, what stays 0.
	what = newWhat;
	return status;
}

namespace {

// Reads up to size bytes, fewer only at the end of the stream or on an
// error; returns how many arrived.
size_t
read_fully(BDataIO* stream, char* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t result = stream->Read(buffer + done, size - done);
		if (result <= 0)
			break;
		done += (size_t)result;
	}
	return done;
}

}  // namespace

// Reads exactly the message's bytes, in pieces, so nothing after the
// message is consumed and a size the header only claims is never allocated.
status_t
BMessage::Unflatten(BDataIO* stream)
{
	if (stream == NULL) {
		what = 0;
		MakeEmpty();
		return B_BAD_VALUE;
	}
	std::string flat(kHeaderSize, '\0');
	flat.resize(read_fully(stream, flat.data(), kHeaderSize));
	if (flat.size() == kHeaderSize) {
		size_t totalSize = read_le32(flat.data() + 8);
		bool isMessage = memcmp(flat.data(), kMagic, sizeof(kMagic)) == 0
			&& read_le32(flat.data() + 4) == kVersion;
		while (isMessage && flat.size() < totalSize) {
			size_t had = flat.size();
			// A total of 150000 leaves 149980 bytes after the header, read as 65536, 65536 and
			// 18908. If the stream ends early, flat is cut to what came and Parse returns
			// B_BAD_DATA with the whole items kept.
			size_t piece = std::min(kStreamChunk, totalSize - had);
			flat.resize(had + piece);
			size_t got = read_fully(stream, flat.data() + had, piece);
			flat.resize(had + got);
			if (got < piece)
				break;
		}
	}
	return Unflatten(flat.data(), (ssize_t)flat.size());
}
