/*
 * Checks how a BMessage stores, finds, replaces, removes, renames, copies and prints its fields.
 * The first half is driven by a table: make_case wraps the typed calls for one kind of value into
 * functions that name the value only as 0 or 1, so that the MessageField tests can run unchanged
 * for every row. A find reports back whether it produced value 0, value 1 or something else, and
 * whether the result was empty. Each of those tests starts from a fresh message with two items in
 * "field" and a raw field "other". The plain tests after them cover rules that do not depend on a
 * row, such as field order, argument checks and string storage.
 */
#include <Message.h>

#include <Entry.h>

#include "MessageTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

// What a find left in its result: one of the two test values, or something
// else; and whether it is the empty result.
enum Seen { kValue0, kValue1, kOther };

// One row of the table. The functions hide the value's C++ type, and which picks the row's first
// or second test value. The label also becomes part of the test's name.
struct TypeCase {
	const char* label;
	type_code type;
	std::function<status_t(BMessage&, const char*, int which)> add;
	// Finds into a result that holds value 1 beforehand.
	std::function<status_t(const BMessage&, const char*, int32, Seen*, bool* empty)> find;
	std::function<status_t(BMessage&, const char*, int32, int which)> replace;
};

// Builds a row from typed calls and two values. Value 1 must differ from both value 0 and empty,
// or a find that writes nothing could pass for a good one. Value 0 may equal empty, as it does for
// bool, because results are never preset to it.
template <typename T, typename Add, typename Find, typename Replace, typename Equal>
TypeCase
make_case(const char* label, type_code type, T value0, T value1, T empty, Add add, Find find,
	Replace replace, Equal equal)
{
	// The lambdas below capture by copy, so each keeps its own array after this function has
	// returned.
	T values[2] = {value0, value1};
	return TypeCase{label, type,
		[=](BMessage& m, const char* name, int which) { return add(m, name, values[which]); },
		[=](const BMessage& m, const char* name, int32 index, Seen* seen, bool* isEmpty) {
			// Presetting the result shows whether a failed find clears it. For int8, a result left
			// alone stays 100 and is not the expected 0.
			T result = values[1];
			status_t status = find(m, name, index, &result);
			*seen = equal(result, values[0]) ? kValue0
				: equal(result, values[1])   ? kValue1
											 : kOther;
			*isEmpty = equal(result, empty);
			return status;
		},
		[=](BMessage& m, const char* name, int32 index, int which) {
			return replace(m, name, index, values[which]);
		}};
}

// The short form for types that compare with ==. BMessage rows pass same_message to the longer
// form instead.
template <typename T, typename Add, typename Find, typename Replace>
TypeCase
make_case(const char* label, type_code type, T value0, T value1, T empty, Add add, Find find,
	Replace replace)
{
	return make_case(label, type, value0, value1, empty, add, find, replace,
		[](const T& a, const T& b) { return a == b; });
}

// Compares content through the flattened bytes, so nested fields count too.
bool
same_message(const BMessage& a, const BMessage& b)
{
	return a.what == b.what && message_test::flatten(a) == message_test::flatten(b);
}

BMessage
small_message(uint32 what, const char* text)
{
	BMessage message(what);
	// An empty text still adds the field; only NULL leaves the message without one.
	if (text != NULL)
		message.AddString("text", text);
	return message;
}

// Only the two addresses are used, as distinct pointers that are not NULL; the ints are never
// read.
int gPointee[2];

// Negative numbers and the ends of a range are among the values, so lost signs or cut-off bits
// show up. The second ref names a path that need not exist, as the tests only store and compare
// it. B_STRING_TYPE has two rows, one for C strings and one for BString, because they go through
// different overloads.
const TypeCase kTypeCases[] = {
	make_case(
		"bool", B_BOOL_TYPE, false, true, false,
		[](BMessage& m, const char* n, bool v) { return m.AddBool(n, v); },
		[](const BMessage& m, const char* n, int32 i, bool* v) { return m.FindBool(n, i, v); },
		[](BMessage& m, const char* n, int32 i, bool v) { return m.ReplaceBool(n, i, v); }),
	make_case(
		"int8", B_INT8_TYPE, (int8)-5, (int8)100, (int8)0,
		[](BMessage& m, const char* n, int8 v) { return m.AddInt8(n, v); },
		[](const BMessage& m, const char* n, int32 i, int8* v) { return m.FindInt8(n, i, v); },
		[](BMessage& m, const char* n, int32 i, int8 v) { return m.ReplaceInt8(n, i, v); }),
	make_case(
		"int16", B_INT16_TYPE, (int16)-300, (int16)30000, (int16)0,
		[](BMessage& m, const char* n, int16 v) { return m.AddInt16(n, v); },
		[](const BMessage& m, const char* n, int32 i, int16* v) { return m.FindInt16(n, i, v); },
		[](BMessage& m, const char* n, int32 i, int16 v) {
			// This row goes through the untyped ReplaceData, which needs the type and the size
			// spelled out.
			return m.ReplaceData(n, B_INT16_TYPE, i, &v, sizeof(v));
		}),
	make_case(
		"int32", B_INT32_TYPE, (int32)INT32_MIN, (int32)123456, (int32)0,
		[](BMessage& m, const char* n, int32 v) { return m.AddInt32(n, v); },
		[](const BMessage& m, const char* n, int32 i, int32* v) { return m.FindInt32(n, i, v); },
		[](BMessage& m, const char* n, int32 i, int32 v) { return m.ReplaceInt32(n, i, v); }),
	make_case(
		"int64", B_INT64_TYPE, (int64)INT64_MAX, (int64)-1, (int64)0,
		[](BMessage& m, const char* n, int64 v) { return m.AddInt64(n, v); },
		[](const BMessage& m, const char* n, int32 i, int64* v) { return m.FindInt64(n, i, v); },
		[](BMessage& m, const char* n, int32 i, int64 v) { return m.ReplaceInt64(n, i, v); }),
	make_case(
		"float", B_FLOAT_TYPE, 1.5f, -1e30f, 0.0f,
		[](BMessage& m, const char* n, float v) { return m.AddFloat(n, v); },
		[](const BMessage& m, const char* n, int32 i, float* v) { return m.FindFloat(n, i, v); },
		[](BMessage& m, const char* n, int32 i, float v) { return m.ReplaceFloat(n, i, v); }),
	make_case(
		"double", B_DOUBLE_TYPE, M_PI, -1e300, 0.0,
		[](BMessage& m, const char* n, double v) { return m.AddDouble(n, v); },
		[](const BMessage& m, const char* n, int32 i, double* v) { return m.FindDouble(n, i, v); },
		[](BMessage& m, const char* n, int32 i, double v) { return m.ReplaceDouble(n, i, v); }),
	make_case(
		"string", B_STRING_TYPE, std::string("pop.example.org"), std::string(""),
		std::string("<null>"),
		[](BMessage& m, const char* n, const std::string& v) { return m.AddString(n, v.c_str()); },
		[](const BMessage& m, const char* n, int32 i, std::string* v) {
			// The preset value in v is not used here; this local takes its place. A find that
			// fails must set it to NULL, which is turned into "<null>" so that it differs from a
			// stored empty string. If the find left it alone, "unchanged" would match neither.
			const char* text = "unchanged";
			status_t status = m.FindString(n, i, &text);
			*v = text != NULL ? text : "<null>";
			return status;
		},
		[](BMessage& m, const char* n, int32 i, const std::string& v) {
			return m.ReplaceString(n, i, v.c_str());
		}),
	make_case(
		"BString", B_STRING_TYPE, BString("a b c"), BString("x"), BString(),
		[](BMessage& m, const char* n, const BString& v) { return m.AddString(n, v); },
		[](const BMessage& m, const char* n, int32 i, BString* v) { return m.FindString(n, i, v); },
		[](BMessage& m, const char* n, int32 i, const BString& v) {
			return m.ReplaceString(n, i, v.String());
		}),
	make_case(
		"pointer", B_POINTER_TYPE, (void*)&gPointee[0], (void*)&gPointee[1], (void*)NULL,
		[](BMessage& m, const char* n, void* v) { return m.AddPointer(n, v); },
		[](const BMessage& m, const char* n, int32 i, void** v) { return m.FindPointer(n, i, v); },
		[](BMessage& m, const char* n, int32 i, void* v) { return m.ReplacePointer(n, i, v); }),
	make_case(
		"point", B_POINT_TYPE, BPoint(1, -2), BPoint(1e6, 0.5), BPoint(),
		[](BMessage& m, const char* n, BPoint v) { return m.AddPoint(n, v); },
		[](const BMessage& m, const char* n, int32 i, BPoint* v) { return m.FindPoint(n, i, v); },
		[](BMessage& m, const char* n, int32 i, BPoint v) { return m.ReplacePoint(n, i, v); }),
	make_case(
		"rect", B_RECT_TYPE, BRect(100, 100, 300, 480), BRect(0, 0, 1, 1), BRect(),
		[](BMessage& m, const char* n, BRect v) { return m.AddRect(n, v); },
		[](const BMessage& m, const char* n, int32 i, BRect* v) { return m.FindRect(n, i, v); },
		[](BMessage& m, const char* n, int32 i, BRect v) { return m.ReplaceRect(n, i, v); }),
	make_case(
		"ref", B_REF_TYPE, entry_ref("/tmp/alert.wav"), entry_ref("/no/such/file"), entry_ref(),
		[](BMessage& m, const char* n, const entry_ref& v) { return m.AddRef(n, &v); },
		[](const BMessage& m, const char* n, int32 i, entry_ref* v) { return m.FindRef(n, i, v); },
		[](BMessage& m, const char* n, int32 i, const entry_ref& v) {
			return m.ReplaceRef(n, i, &v);
		}),
	make_case(
		"message", B_MESSAGE_TYPE, small_message('abcd', "inner"), small_message('wxyz', ""),
		BMessage(),
		[](BMessage& m, const char* n, const BMessage& v) { return m.AddMessage(n, &v); },
		[](const BMessage& m, const char* n, int32 i, BMessage* v) {
			return m.FindMessage(n, i, v);
		},
		[](BMessage& m, const char* n, int32 i, const BMessage& v) {
			return m.ReplaceMessage(n, i, &v);
		},
		same_message),
};

// Runs each TEST_P below once for every row of kTypeCases, with a new fMessage each time.
class MessageField : public testing::TestWithParam<TypeCase> {
protected:
	// "field" holds value 0 then value 1; "other" is a field of another type.
	void SetUp() override
	{
		const TypeCase& c = GetParam();
		// These are fatal, so a test body does not run on a message that was only half filled.
		ASSERT_EQ(c.add(fMessage, "field", 0), B_OK);
		ASSERT_EQ(c.add(fMessage, "field", 1), B_OK);
		// No row of the table has B_RAW_TYPE, so this field has the wrong type for each of them.
		ASSERT_EQ(fMessage.AddData("other", B_RAW_TYPE, "x", 1), B_OK);
	}

	// Checks the status itself and hands back which value was found. It takes the message as a
	// parameter so that the round trip test can look into a copy.
	Seen Find(const BMessage& message, const char* name, int32 index, status_t expected)
	{
		Seen seen = kOther;
		bool isEmpty = false;
		EXPECT_EQ(GetParam().find(message, name, index, &seen, &isEmpty), expected)
			<< GetParam().label << " " << name << "[" << index << "]";
		return seen;
	}

	// Finds what is not there; true when the result was left empty.
	bool FindsNothing(const char* name, int32 index, status_t expected)
	{
		Seen seen = kOther;
		// Starts as false, so that only a find that really reports an empty result passes.
		bool isEmpty = false;
		EXPECT_EQ(GetParam().find(fMessage, name, index, &seen, &isEmpty), expected)
			<< GetParam().label << " " << name << "[" << index << "]";
		return isEmpty;
	}

	// The code 'test' is what the round trip test expects to see again in the copy.
	BMessage fMessage{'test'};
};

TEST_P(MessageField, AddAppendsItemsInOrder)
{
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(fMessage.GetInfo("field", &type, &count), B_OK);
	EXPECT_EQ(type, GetParam().type);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(Find(fMessage, "field", 0, B_OK), kValue0);
	EXPECT_EQ(Find(fMessage, "field", 1, B_OK), kValue1);
	EXPECT_TRUE(fMessage.HasData("field", GetParam().type, 1));
	// Index 2 is one past the last item, as indexes start at 0.
	EXPECT_FALSE(fMessage.HasData("field", GetParam().type, 2));
}

TEST_P(MessageField, FailedFindsLeaveTheResultEmpty)
{
	// The four ways to miss: no such name, an index equal to the count, a negative index, and a
	// field of another type. Each has its own error code and must still clear the preset result.
	EXPECT_TRUE(FindsNothing("missing", 0, B_NAME_NOT_FOUND));
	EXPECT_TRUE(FindsNothing("field", 2, B_BAD_INDEX));
	EXPECT_TRUE(FindsNothing("field", -1, B_BAD_INDEX));
	EXPECT_TRUE(FindsNothing("other", 0, B_BAD_TYPE));
}

TEST_P(MessageField, AddingToAFieldOfAnotherTypeFails)
{
	EXPECT_EQ(GetParam().add(fMessage, "other", 0), B_BAD_TYPE);
	// The failed add must leave the field as it was: still raw, still one item. Starting from 0
	// makes a failing GetInfo show up as well.
	int32 count = 0;
	type_code type = 0;
	fMessage.GetInfo("other", &type, &count);
	EXPECT_EQ(type, (type_code)B_RAW_TYPE);
	EXPECT_EQ(count, 1);
}

TEST_P(MessageField, ReplaceChangesOnlyExistingItems)
{
	// Puts value 1 over value 0, so both items are then equal; the second shows that its neighbour
	// was not touched.
	EXPECT_EQ(GetParam().replace(fMessage, "field", 0, 1), B_OK);
	EXPECT_EQ(Find(fMessage, "field", 0, B_OK), kValue1);
	EXPECT_EQ(Find(fMessage, "field", 1, B_OK), kValue1);
	// Index 2 is where an append would go. Replace must refuse it, and the count of 2 at the end
	// confirms that nothing was added.
	EXPECT_EQ(GetParam().replace(fMessage, "field", 2, 0), B_BAD_INDEX);
	EXPECT_EQ(GetParam().replace(fMessage, "missing", 0, 0), B_NAME_NOT_FOUND);
	EXPECT_EQ(GetParam().replace(fMessage, "other", 0, 0), B_BAD_TYPE);
	int32 count = 0;
	fMessage.GetInfo("field", NULL, &count);
	EXPECT_EQ(count, 2);
}

TEST_P(MessageField, RemovingTheLastItemRemovesTheField)
{
	EXPECT_EQ(fMessage.RemoveData("field", 2), B_BAD_INDEX);
	EXPECT_EQ(fMessage.RemoveData("field", 0), B_OK);
	// Removing item 0 moves the later item down, so value 1 is now at index 0.
	EXPECT_EQ(Find(fMessage, "field", 0, B_OK), kValue1);
	EXPECT_EQ(fMessage.RemoveData("field", 0), B_OK);
	// A field without items does not exist. From here on the error is about the name, not the
	// index, and only "other" is left to count.
	EXPECT_EQ(fMessage.GetInfo("field", NULL, NULL), B_NAME_NOT_FOUND);
	EXPECT_EQ(fMessage.RemoveData("field", 0), B_NAME_NOT_FOUND);
	EXPECT_EQ(fMessage.CountNames(B_ANY_TYPE), 1);
}

TEST_P(MessageField, SurvivesAFlattenRoundTrip)
{
	BMessage copy;
	std::string flat = message_test::flatten(fMessage);
	// Fatal, because the finds below mean nothing on a copy that was not read whole.
	ASSERT_EQ(copy.Unflatten(flat.data(), (ssize_t)flat.size()), B_OK);
	EXPECT_EQ(copy.what, (uint32)'test');
	EXPECT_EQ(Find(copy, "field", 0, B_OK), kValue0);
	EXPECT_EQ(Find(copy, "field", 1, B_OK), kValue1);
	// Flattening the copy again must give the same bytes, which also covers "other" and the order
	// of the fields.
	EXPECT_EQ(message_test::flatten(copy), flat);
}

// googletest accepts only letters, digits and underscores in these names and wants each to be
// unique, so a new row's label must keep to that.
INSTANTIATE_TEST_SUITE_P(EveryType, MessageField, testing::ValuesIn(kTypeCases),
	[](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.label); });

TEST(Message, ConvenienceFindsGiveNullOrZeroWhenMissing)
{
	BMessage message;
	message.AddString("text", "value");
	message.AddInt32("number", 42);
	message.AddInt8("small", -3);
	// 1 << 40 needs more than 32 bits; cut to an int32 it would be 0.
	message.AddInt64("big", 1LL << 40);
	message.AddBool("flag", true);
	EXPECT_STREQ(message.FindString("text"), "value");
	// An integer as second argument is an item index. A pointer there, as in the calls at the end
	// of this test, picks the form that returns a status.
	EXPECT_EQ(message.FindString("text", 1), nullptr);
	EXPECT_EQ(message.FindString("number"), nullptr);
	EXPECT_EQ(message.FindInt32("number"), 42);
	// This form cannot tell a missing field from a stored 0; callers who need to know use the form
	// with a status.
	EXPECT_EQ(message.FindInt32("missing"), 0);
	EXPECT_EQ(message.FindInt32("number", 1), 0);
	EXPECT_EQ(message.FindInt8("small"), -3);
	EXPECT_EQ(message.FindInt64("big"), 1LL << 40);
	EXPECT_TRUE(message.FindBool("flag"));
	EXPECT_FALSE(message.FindBool("text"));
	EXPECT_TRUE(message.HasString("text"));
	EXPECT_TRUE(message.HasInt32("number"));
	EXPECT_FALSE(message.HasPointer("number"));
	EXPECT_FALSE(message.HasRef("text"));

	int32 value = 7;
	EXPECT_EQ(message.FindInt32("number", &value), B_OK);
	EXPECT_EQ(value, 42);
	// A failed find empties the caller's string and does not leave the old text in place.
	BString text("old");
	EXPECT_EQ(message.FindString("missing", &text), B_NAME_NOT_FOUND);
	EXPECT_TRUE(text.IsEmpty());
}

TEST(Message, StringsAreStoredWithTheirNul)
{
	BMessage message;
	ASSERT_EQ(message.AddString("empty", ""), B_OK);
	// Passes three bytes without the NUL. The item found below has four, since the missing NUL is
	// added on the way in, so the data can be read as a C string.
	ASSERT_EQ(message.AddData("bare", B_STRING_TYPE, "abc", 3), B_OK);
	const void* data = NULL;
	ssize_t size = 0;
	EXPECT_EQ(message.FindData("empty", B_STRING_TYPE, &data, &size), B_OK);
	// The empty string still takes one byte, its NUL.
	EXPECT_EQ(size, 1);
	EXPECT_STREQ(message.FindString("empty"), "");
	EXPECT_EQ(message.FindData("bare", B_STRING_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 4);
	EXPECT_STREQ((const char*)data, "abc");
	// The cast makes this the C string overload; a null text is refused and not stored as an empty
	// one.
	EXPECT_EQ(message.AddString("null", (const char*)NULL), B_BAD_VALUE);
}

TEST(Message, FieldsKeepTheirCreationOrder)
{
	BMessage message;
	const char* names[] = {"zeta", "alpha", "mid", "beta"};
	for (const char* name : names)
		message.AddInt32(name, 1);
	// The one field that is not an int32. It is skipped when the index runs over B_INT32_TYPE but
	// counts for B_ANY_TYPE, where it is number 4.
	message.AddString("alpha2", "s");
	message.AddInt32("zeta", 2);  // appends; does not move the field
	for (int32 i = 0; i < 4; i++) {
		char* name = NULL;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo(B_INT32_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, names[i]);
		// Only "zeta" was added twice, and it still comes first.
		EXPECT_EQ(count, i == 0 ? 2 : 1);
	}
	// Preset so that the nullptr below proves the failed call wrote to it.
	char* name = (char*)"unchanged";
	// There are int32 fields at 0 to 3, so 4 is a bad index. For B_RECT_TYPE no field exists at
	// all, which is reported as a bad type even for index 0.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 4, &name, NULL), B_BAD_INDEX);
	EXPECT_EQ(name, nullptr);
	EXPECT_EQ(message.GetInfo(B_RECT_TYPE, 0, &name, NULL), B_BAD_TYPE);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 4, &name, NULL), B_OK);
	EXPECT_STREQ(name, "alpha2");
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 4);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 5);
}

TEST(Message, RenameRemoveAndMakeEmpty)
{
	BMessage message;
	message.AddInt32("a", 1);
	message.AddInt32("b", 2);
	// Renaming onto a name in use is refused, so it cannot merge or replace fields; "a" is still
	// there to be renamed two lines on.
	EXPECT_EQ(message.Rename("a", "b"), B_NAME_IN_USE);
	EXPECT_EQ(message.Rename("missing", "c"), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.Rename("a", "c"), B_OK);
	EXPECT_EQ(message.FindInt32("c"), 1);
	EXPECT_EQ(message.RemoveName("b"), B_OK);
	EXPECT_EQ(message.RemoveName("b"), B_NAME_NOT_FOUND);
	// "c" is left at this point, so the empty state after MakeEmpty() is its doing.
	EXPECT_FALSE(message.IsEmpty());
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
}

TEST(Message, AddDataChecksItsArguments)
{
	BMessage message;
	int32 value = 1;
	// Each call breaks one rule: no name, a type that is only a wildcard for lookups, 3 bytes for
	// a 4-byte type, no data, and 13 bytes that do not parse as a message.
	EXPECT_EQ(message.AddData(NULL, B_INT32_TYPE, &value, 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("x", B_ANY_TYPE, &value, 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("x", B_INT32_TYPE, &value, 3), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("x", B_INT32_TYPE, NULL, 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("x", B_MESSAGE_TYPE, "not a message", 13), B_BAD_VALUE);
	EXPECT_EQ(message.AddRef("x", NULL), B_BAD_VALUE);
	// A default entry_ref names nothing and is refused just like a null pointer.
	entry_ref unset;
	EXPECT_EQ(message.AddRef("x", &unset), B_BAD_VALUE);
	// A refused add must not leave a field "x" without items behind.
	EXPECT_TRUE(message.IsEmpty());
}

TEST(Message, CopiesAreDeepAndIndependent)
{
	BMessage original('orig');
	original.AddString("text", "one");
	BMessage copy(original);
	// Changes an existing item and adds a field, so shared storage would show in the original
	// either way.
	copy.ReplaceString("text", "two");
	copy.AddInt32("more", 1);
	EXPECT_STREQ(original.FindString("text"), "one");
	EXPECT_FALSE(original.HasInt32("more"));
	BMessage assigned;
	// Assigned from the changed copy, so it must hold "two" and not the original's text.
	assigned = copy;
	EXPECT_EQ(assigned.what, (uint32)'orig');
	EXPECT_STREQ(assigned.FindString("text"), "two");
	EXPECT_EQ(copy._Delivery(), nullptr);
	EXPECT_EQ(assigned._Delivery(), nullptr);
}

TEST(Message, FindMessageIntoItself)
{
	BMessage message('outr');
	BMessage inner = message_test::rich_message();
	message.AddMessage("inner", &inner);
	// The result is also the message being searched. The inner content must be taken out before
	// the target is cleared, or it would vanish along with the field that holds it.
	ASSERT_EQ(message.FindMessage("inner", &message), B_OK);
	EXPECT_EQ(message.what, (uint32)'SvSr');
	// Item 1 with its two-byte UTF-8 letter shows that whole fields of the inner message arrived.
	EXPECT_STREQ(message.FindString("username", 1), "b\xC3\xA9la");
}

TEST(Message, PrintToStreamShowsFieldsAndValues)
{
	// Standard output is held back from here until GetCapturedStdout(), so nothing may return
	// between the two calls.
	testing::internal::CaptureStdout();
	message_test::rich_message().PrintToStream();
	std::string out = testing::internal::GetCapturedStdout();
	// Looks for parts and not the whole text, so spacing and field order may change. The parts
	// cover a field with two items, a nested message with its content, and how a rect and a bool
	// are written.
	for (const char* part : {"BMessage('SvSr')", "pelk:length (LONG, 1): 2",
			 "hostname (CSTR, 2): \"pop.example.org\" \"\"", "BMessage('nest')", "\"deep\"",
			 "rect (RECT, 1): (1, 2, 3, 4)", "flag (BOOL, 1): true"}) {
		EXPECT_NE(out.find(part), std::string::npos) << part << " not in:\n" << out;
	}
}

}  // namespace
