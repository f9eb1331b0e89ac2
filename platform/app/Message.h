// BMessage: a code ('what') and named fields. Each field has one type and
// holds items of that type indexed from 0; adding to an existing field
// appends an item.
//
// Flattened format (version 1), all integers little-endian:
//   magic "PlkM", uint32 version = 1, uint32 total size in bytes (this
//   header included), uint32 what, uint32 field count,
//   then per field: uint32 type, uint32 name length, the name bytes (no NUL),
//   uint32 item count, then per item: uint32 size and that many bytes.
// Fields come in creation order. Strings are stored without their NUL;
// messages nested as items are flattened in place (at most 32 deep);
// entry_refs are stored as their absolute path; pointers are stored as 8
// bytes and are meaningful only inside the process that wrote them.
// Unflatten checks every length against the bytes that remain: bytes that
// are no message of this format (wrong magic or version) give B_BAD_VALUE
// and an empty message; a message cut short or damaged gives B_BAD_DATA and
// keeps the items read whole before the damage.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <AppDefs.h>
#include <DataIO.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>

#include <memory>

class BHandler;
class BLooper;
class BMessenger;
class ReplySlot;
struct entry_ref;

class BMessage {
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);

	// Fields.
	status_t GetInfo(const char* name, type_code* type, int32* count = NULL) const;
	status_t GetInfo(type_code type, int32 index, char** name, type_code* typeFound,
		int32* count = NULL) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	status_t RemoveName(const char* name);
	status_t RemoveData(const char* name, int32 index = 0);
	status_t MakeEmpty();
	status_t Rename(const char* oldName, const char* newName);
	void PrintToStream() const;

	// Adding appends an item; B_BAD_TYPE when the field has another type.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddRect(const char* name, BRect rect);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddMessenger(const char* name, BMessenger messenger);

	// Finding: B_NAME_NOT_FOUND for a missing field, B_BAD_INDEX for a missing
	// item, B_BAD_TYPE for a field of another type. On any error the result
	// is left empty or 0.
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;

	// Convenience forms: the item, or NULL / 0 / false when it is missing.
	const char* FindString(const char* name, int32 index = 0) const;
	int8 FindInt8(const char* name, int32 index = 0) const;
	int32 FindInt32(const char* name, int32 index = 0) const;
	int64 FindInt64(const char* name, int32 index = 0) const;
	bool FindBool(const char* name, int32 index = 0) const;

	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;

	// Replacing changes an existing item; B_NAME_NOT_FOUND / B_BAD_INDEX else.
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
		ssize_t numBytes);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
	status_t ReplaceMessage(const char* name, const BMessage* message);

	// Flattening.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = NULL) const;
	status_t Unflatten(const char* flatBuffer);  // reads the size its header announces
	status_t Unflatten(const char* flatBuffer, ssize_t size);
	status_t Unflatten(BDataIO* stream);

	// Delivery. Filled in by the looper that delivers the message.
	bool WasDelivered() const;
	bool IsSourceWaiting() const;
	bool IsSourceRemote() const;
	bool IsReply() const;
	const BMessage* Previous() const;
	bool WasDropped() const;
	BPoint DropPoint(BPoint* offset = NULL) const;
	BMessenger ReturnAddress() const;

	// Replies to a message whose sender waits (or gave a reply handler).
	// B_BAD_REPLY when no reply is expected, B_DUPLICATE_REPLY on a second one.
	status_t SendReply(uint32 command, BHandler* replyTo = NULL);
	status_t SendReply(BMessage* reply, BHandler* replyTo = NULL,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(BMessage* reply, BMessage* replyToReply,
		bigtime_t sendTimeout = B_INFINITE_TIMEOUT, bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

	// The layer's delivery state, opaque outside the app kit.
	struct Delivery;
	Delivery* _Delivery() const { return fDelivery.get(); }
	std::shared_ptr<Delivery> _SharedDelivery() const { return fDelivery; }
	void _SetDelivery(std::shared_ptr<Delivery> delivery);

private:
	status_t _Reply(BMessage* reply, BMessenger replyTo, std::shared_ptr<ReplySlot> waitForAnswer);

	struct Field;
	struct Fields;
	std::unique_ptr<Fields> fFields;
	std::shared_ptr<Delivery> fDelivery;
};

#endif
